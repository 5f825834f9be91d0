// fbclient.cpp - see fbclient.h.
#include "fbclient.h"

#include <cstring>

namespace fb {

namespace {

// fb_interpret renders one message per call and moves p on to the next, returning 0 when none is
// left. It works on the copy p, so the caller's status pointer stays at the start for StatusCodes
// to walk again.
std::string StatusText(const ISC_STATUS* status) {
    std::string text;
    const ISC_STATUS* p = status;
    char line[1024];
    while (fb_interpret(line, sizeof line, &p) > 0) {
        if (!text.empty()) text += " / ";
        text += line;
    }
    return text;
}

// The vector is a run of tagged arguments ended by isc_arg_end. Most take two cells, tag and
// value, but isc_arg_cstring takes three. Stepping wrongly over one would read a length or an
// address as a tag. For gds A, cstring length address, gds B, end, the result is A, B.
std::vector<ISC_STATUS> StatusCodes(const ISC_STATUS* s) {
    std::vector<ISC_STATUS> codes;
    for (const ISC_STATUS* p = s; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_gds) codes.push_back(*p);
        if (kind == isc_arg_cstring) ++p;  // length, then address
        ++p;
    }
    return codes;
}

// A clumplet is a tag, a one-byte length and the bytes, so value must not exceed 255 bytes; a
// longer one would have its length cut. The Connection constructor checks this before calling.
void AppendClumplet(std::vector<char>& dpb, char tag, const std::string& value) {
    dpb.push_back(tag);
    dpb.push_back(static_cast<char>(value.size()));
    dpb.insert(dpb.end(), value.begin(), value.end());
}

}  // namespace

// Text and codes are both copied out of the vector here, because status is usually a local array
// of the function that throws.
Error::Error(const std::string& what, const ISC_STATUS* status)
    : std::runtime_error(what + ": " + StatusText(status)), codes_(StatusCodes(status)) {}

bool Error::Has(ISC_STATUS code) const {
    for (ISC_STATUS c : codes_)
        if (c == code) return true;
    return false;
}

// One of these codes anywhere in the vector is enough, since the server may report it behind a
// more general first code.
bool Error::Fatal() const {
    return Has(isc_network_error) || Has(isc_net_read_err) || Has(isc_net_write_err) ||
           Has(isc_lost_db_connection) || Has(isc_conn_lost) || Has(isc_shutdown) ||
           Has(isc_att_shutdown);
}

// A failure is a gds tag (1) followed by a nonzero code. A vector that carries only warnings has 0
// in the second cell and passes.
void Check(const ISC_STATUS* status, const char* what) {
    if (status[0] == 1 && status[1] != 0) throw Error(what, status);
}

// ---------------------------------------------------------------------------

Connection::Connection(const std::string& dsn, const std::string& user,
                       const std::string& password) {
    if (user.size() > 255 || password.size() > 255) throw std::runtime_error("credentials too long");
    // The version byte must come first; the clumplets follow it in any order.
    std::vector<char> dpb{isc_dpb_version1};
    AppendClumplet(dpb, isc_dpb_user_name, user);
    if (!password.empty()) AppendClumplet(dpb, isc_dpb_password, password);
    AppendClumplet(dpb, isc_dpb_lc_ctype, "NONE");
    ISC_STATUS_ARRAY status;
    isc_attach_database(status, 0, dsn.c_str(), &db_, static_cast<short>(dpb.size()), dpb.data());
    Check(status, "attach");
}

// Errors are dropped, as a destructor must not throw. Call Detach() to learn of them.
Connection::~Connection() {
    if (db_ == 0) return;
    ISC_STATUS_ARRAY status;
    isc_detach_database(status, &db_);
}

void Connection::Detach() {
    ISC_STATUS_ARRAY status;
    isc_detach_database(status, &db_);
    // Cleared before the check, so that after a failed detach the destructor does not try the same
    // handle again.
    db_ = 0;
    Check(status, "detach");
}

Transaction::Transaction(Connection& c, bool readOnly) {
    // With nowait a lock conflict comes back at once as an error of the statement instead of
    // blocking it.
    const char tpb[] = {isc_tpb_version3,
                        static_cast<char>(readOnly ? isc_tpb_read : isc_tpb_write),
                        isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    ISC_STATUS_ARRAY status;
    isc_start_transaction(status, &tr_, 1, c.Handle(), static_cast<unsigned short>(sizeof tpb), tpb);
    Check(status, "start transaction");
}

Transaction::~Transaction() {
    if (tr_ == 0) return;
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &tr_);
}

void Transaction::Commit() {
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, &tr_);
    Check(status, "commit");
    // Reached only on success. After a failed commit the handle stays set, and the destructor
    // still rolls the transaction back.
    tr_ = 0;
}

void Transaction::Rollback() {
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &tr_);
    Check(status, "rollback");
    tr_ = 0;
}

// The SQL text itself serves as the error's prefix, so a failure names its statement. No
// parameters can be passed.
void Transaction::ExecuteImmediate(Connection& c, const std::string& sql) {
    ISC_STATUS_ARRAY status;
    isc_dsql_execute_immediate(status, c.Handle(), &tr_, 0, sql.c_str(), SQL_DIALECT_V6, nullptr);
    Check(status, sql.c_str());
}

// ---------------------------------------------------------------------------

Sqlda::Sqlda() { Reserve(1); }

// sqln is the room available, while sqld, zeroed here, is the count the server fills in later. The
// old value buffers go too, because the variables that pointed to them are gone; Bind() must
// follow the next describe.
void Sqlda::Reserve(int n) {
    const std::size_t bytes = XSQLDA_LENGTH(n);
    daMemory_.reset(new char[bytes]);
    std::memset(daMemory_.get(), 0, bytes);
    da_ = reinterpret_cast<XSQLDA*>(daMemory_.get());
    da_->version = SQLDA_VERSION1;
    da_->sqln = static_cast<ISC_SHORT>(n);
    buffers_.clear();
    indicators_.clear();
}

void Sqlda::Bind() {
    buffers_.clear();
    // Sized in full before the loop takes addresses of its elements: growing the vector later
    // would leave the sqlind pointers dangling.
    indicators_.assign(static_cast<std::size_t>(da_->sqld), 0);
    for (int i = 0; i < da_->sqld; ++i) {
        XSQLVAR& v = da_->sqlvar[i];
        std::size_t size = static_cast<std::size_t>(v.sqllen);
        // For a VARCHAR sqllen counts the text only; its two-byte length prefix needs room as
        // well.
        if ((v.sqltype & ~1) == SQL_VARYING) size += sizeof(short);
        // Whole cells of max_align_t align the buffer for every type. With 16-byte cells a VARCHAR
        // of 20 bytes needs 22, giving 22 / 16 + 1 = 2 cells. The added one also keeps a
        // zero-length variable from getting an empty buffer.
        const std::size_t cells = size / sizeof(std::max_align_t) + 1;
        buffers_.emplace_back(new std::max_align_t[cells]);
        std::memset(buffers_.back().get(), 0, cells * sizeof(std::max_align_t));
        v.sqldata = reinterpret_cast<ISC_SCHAR*>(buffers_.back().get());
        // The low bit of sqltype marks a variable as nullable; Type() masks it off again, so
        // comparisons with the SQL_ constants still hold.
        v.sqltype = static_cast<ISC_SHORT>(v.sqltype | 1);
        v.sqlind = &indicators_[static_cast<std::size_t>(i)];
    }
}

void Sqlda::Expect(int i, short type) const {
    if (i < 0 || i >= da_->sqld) throw std::logic_error("no such variable");
    if (Type(i) != type)
        throw std::logic_error("variable " + std::to_string(i) + " has type " +
                               std::to_string(Type(i)) + ", not " + std::to_string(type));
}

void Sqlda::SetNull(int i) { *da_->sqlvar[i].sqlind = -1; }

void Sqlda::SetInteger(int i, std::int64_t stored) {
    XSQLVAR& v = da_->sqlvar[i];
    *v.sqlind = 0;
    switch (Type(i)) {
        case SQL_SHORT: {
            // The value must survive the round trip through the narrower type: 40000 becomes
            // -25536 as 16 bits, differs, and is refused.
            const auto s = static_cast<std::int16_t>(stored);
            if (s != stored) throw std::logic_error("SMALLINT out of range");
            std::memcpy(v.sqldata, &s, sizeof s);
            break;
        }
        case SQL_LONG: {
            const auto l = static_cast<std::int32_t>(stored);
            if (l != stored) throw std::logic_error("INTEGER out of range");
            std::memcpy(v.sqldata, &l, sizeof l);
            break;
        }
        case SQL_INT64:
            std::memcpy(v.sqldata, &stored, sizeof stored);
            break;
        default:
            throw std::logic_error("not an integer variable");
    }
}

void Sqlda::SetFloat(int i, float f) {
    Expect(i, SQL_FLOAT);
    *da_->sqlvar[i].sqlind = 0;
    std::memcpy(da_->sqlvar[i].sqldata, &f, sizeof f);
}

void Sqlda::SetDouble(int i, double d) {
    Expect(i, SQL_DOUBLE);
    *da_->sqlvar[i].sqlind = 0;
    std::memcpy(da_->sqlvar[i].sqldata, &d, sizeof d);
}

void Sqlda::SetTimestamp(int i, ISC_TIMESTAMP ts) {
    Expect(i, SQL_TIMESTAMP);
    *da_->sqlvar[i].sqlind = 0;
    std::memcpy(da_->sqlvar[i].sqldata, &ts, sizeof ts);
}

void Sqlda::SetVarying(int i, const std::string& bytes) {
    Expect(i, SQL_VARYING);
    XSQLVAR& v = da_->sqlvar[i];
    if (bytes.size() > static_cast<std::size_t>(v.sqllen)) throw std::logic_error("text too long");
    *v.sqlind = 0;
    const auto n = static_cast<short>(bytes.size());
    // The buffer holds a short length and then the bytes, without a terminator: "abc" is stored as
    // 3 followed by three bytes at offset 2.
    std::memcpy(v.sqldata, &n, sizeof n);
    std::memcpy(v.sqldata + sizeof n, bytes.data(), bytes.size());
}

// The getters do not look at the indicator, so ask this first; for a NULL they return whatever the
// buffer holds.
bool Sqlda::IsNull(int i) const { return *da_->sqlvar[i].sqlind != 0; }

double Sqlda::GetDouble(int i) const {
    Expect(i, SQL_DOUBLE);
    double d;
    std::memcpy(&d, da_->sqlvar[i].sqldata, sizeof d);
    return d;
}

// The scale is not applied: 12.34 in a NUMERIC(9,2) column comes back as 1234.
std::int64_t Sqlda::GetInteger(int i) const {
    const XSQLVAR& v = da_->sqlvar[i];
    switch (Type(i)) {
        case SQL_SHORT: {
            std::int16_t s;
            std::memcpy(&s, v.sqldata, sizeof s);
            return s;
        }
        case SQL_LONG: {
            std::int32_t l;
            std::memcpy(&l, v.sqldata, sizeof l);
            return l;
        }
        case SQL_INT64: {
            std::int64_t q;
            std::memcpy(&q, v.sqldata, sizeof q);
            return q;
        }
        default:
            throw std::logic_error("not an integer variable");
    }
}

ISC_TIMESTAMP Sqlda::GetTimestamp(int i) const {
    Expect(i, SQL_TIMESTAMP);
    ISC_TIMESTAMP ts;
    std::memcpy(&ts, da_->sqlvar[i].sqldata, sizeof ts);
    return ts;
}

std::string Sqlda::GetString(int i) const {
    const XSQLVAR& v = da_->sqlvar[i];
    // A CHAR has no length prefix and is returned at its full declared length, trailing blanks
    // included.
    if (Type(i) == SQL_TEXT) return std::string(v.sqldata, static_cast<std::size_t>(v.sqllen));
    Expect(i, SQL_VARYING);
    short n;
    std::memcpy(&n, v.sqldata, sizeof n);
    if (n < 0 || n > v.sqllen) throw std::logic_error("bad VARCHAR length");
    return std::string(v.sqldata + sizeof n, static_cast<std::size_t>(n));
}

ISC_QUAD Sqlda::GetQuad(int i) const {
    Expect(i, SQL_BLOB);
    ISC_QUAD q;
    std::memcpy(&q, da_->sqlvar[i].sqldata, sizeof q);
    return q;
}

// ---------------------------------------------------------------------------

Statement::Statement(Connection& c, Transaction& t, const std::string& sql) {
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, c.Handle(), &stmt_);
    Check(status, "allocate statement");
    isc_dsql_prepare(status, t.Handle(), &stmt_, 0, sql.c_str(), SQL_DIALECT_V6, out_.Get());
    Check(status, sql.c_str());
    // out_ starts with room for one variable. A query with three columns sets sqld to 3 against
    // sqln 1, so the descriptor is enlarged and described again. The count is saved first because
    // Reserve() zeroes it.
    if (out_.Get()->sqld > out_.Get()->sqln) {
        const int n = out_.Get()->sqld;
        out_.Reserve(n);
        isc_dsql_describe(status, &stmt_, SQLDA_VERSION1, out_.Get());
        Check(status, "describe");
    }
    out_.Bind();
    // The same two steps for the parameters. Both Bind() calls must come after the final describe,
    // which supplies the types and lengths they allocate by.
    isc_dsql_describe_bind(status, &stmt_, SQLDA_VERSION1, in_.Get());
    Check(status, "describe bind");
    if (in_.Get()->sqld > in_.Get()->sqln) {
        const int n = in_.Get()->sqld;
        in_.Reserve(n);
        isc_dsql_describe_bind(status, &stmt_, SQLDA_VERSION1, in_.Get());
        Check(status, "describe bind");
    }
    in_.Bind();
}

Statement::~Statement() {
    if (stmt_ == 0) return;
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &stmt_, DSQL_drop);
}

void Statement::Execute(Transaction& t) {
    ISC_STATUS_ARRAY status;
    // Input values are read from the buffers of in_, so set them before each call; they stay in
    // place for the next one.
    isc_dsql_execute(status, t.Handle(), &stmt_, SQLDA_VERSION1,
                     in_.Count() > 0 ? in_.Get() : nullptr);
    Check(status, "execute");
    open_ = out_.Count() > 0;
}

bool Statement::Fetch() {
    ISC_STATUS_ARRAY status;
    const ISC_STATUS r = isc_dsql_fetch(status, &stmt_, SQLDA_VERSION1, out_.Get());
    // 100 is the end of the cursor, not an error, and is therefore tested before the status
    // vector. Each row overwrites the previous one in the buffers of out_.
    if (r == 100) return false;
    Check(status, "fetch");
    return true;
}

void Statement::Close() {
    if (!open_) return;
    // Cleared first, so a close that fails is not repeated by a later call.
    open_ = false;
    ISC_STATUS_ARRAY status;
    // DSQL_close ends the cursor but keeps the statement prepared for another Execute(); DSQL_drop
    // in the destructor releases it altogether.
    isc_dsql_free_statement(status, &stmt_, DSQL_close);
    Check(status, "close cursor");
}

std::string ReadBlob(Connection& c, Transaction& t, ISC_QUAD id) {
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    isc_open_blob2(status, c.Handle(), t.Handle(), &blob, &id, 0, nullptr);
    Check(status, "open blob");
    std::string content;
    char buffer[16384];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS r = isc_get_segment(status, &blob, &got, sizeof buffer, buffer);
        if (r == isc_segstr_eof) break;
        // isc_segment only says that the segment did not fit the buffer and continues. A segment
        // of 40000 bytes arrives as 16384, 16384 and 7232 bytes, the first two with this code.
        if (r != 0 && r != isc_segment) {
            // A separate vector for the close keeps the read error in status intact for the Check
            // that throws it.
            ISC_STATUS_ARRAY ignored;
            isc_close_blob(ignored, &blob);
            Check(status, "read blob");
        }
        content.append(buffer, got);
    }
    isc_close_blob(status, &blob);
    Check(status, "close blob");
    return content;
}

}  // namespace fb
