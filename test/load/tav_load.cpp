// tav_load - many clients of a running Firebird server calling the tavUDF
// functions at once, every answer checked against one known in advance.
//
//   tav_load run [--udr] DSN SECONDS CLIENTS [SEED]
//       the load test against DSN (localhost/PORT:/abs/db.fdb, a database on
//       which tavUDF.sql has run, or with --udr tavUDR.sql, in a
//       UTF8 database); user and password from ISC_USER and ISC_PASSWORD.
//       Creates and fills the table CASES, then runs CLIENTS client processes
//       for SECONDS, plus one more that is killed with SIGKILL in the middle
//       of a query and started again, and reports.
//
// Each client is a process of its own (this program again, in its worker
// role) with one attachment.  It runs, until the common deadline:
//   - scans of CASES rows: six TAV_POWER calls on every combination of
//     column types, FDOM, LIMPA and STRBLOB (whose blob is read back);
//   - single-row statements on parameters of every pair of numeric types;
//   - now and then a statement whose result the server must refuse (NaN or
//     an overflow), which counts as a refusal when it fails with exactly
//     that error, as a mismatch when it succeeds and as a failure otherwise.
// The answers come from cases.h: never from the module.
//
// With --udr the answers are the routines' where they differ from the
// legacy functions (src/udr/tavUDR.cpp says where); the run also calls
// TAV_POWER_N18_4 on the NUMERIC(18,4) column, and gives STRBLOB (whose
// argument the server converts to UTF8) well-formed UTF-8 only, and now and
// then a malformed string that the server must refuse.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cases.h"
#include "fbclient.h"

// Runs a load test from one program in three roles chosen by the first argument. RunMain fills the
// table, starts worker processes and one victim through Spawn, watches the server through Monitor,
// kills the victim in mid-query and puts a worker in its place. A worker's Client runs random
// statements and compares the results with answers recomputed from the shared seed, then hands its
// Counts back as one line on standard output. RunMain adds these up, waits for the attachments to
// disappear, runs one more Client and decides between pass and fail. The table must be committed
// before the first Spawn, and seed and row count must be the same in all processes.
extern char** environ;

namespace {

using load::NumType;

// Deadlines are absolute values of this clock, computed once in RunMain and passed to the children
// as arguments, so they all stop together however late one starts.
std::int64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);  // one clock for every process
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SleepMs(int ms) {
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

// Which declarations the database has.
enum class Functions : std::uint8_t { Legacy, Udr };

// Setup and Client::Scan must both take the value from here: MakeRow draws different text for the
// two settings, and a disagreement would show up as wrong answers.
load::TextBytes BlobTextBytes(Functions f) {
    return f == Functions::Udr ? load::TextBytes::Utf8 : load::TextBytes::Any;
}

// Unset and empty look the same to the caller. The child processes read the credentials here as
// well, from the environment Spawn hands down, so these do not appear among the arguments.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// ---------------------------------------------------------------------------
// The table

constexpr const char* kRowColumns[load::kRowPowers][2] = {
    {"B16", "E32"}, {"B64", "E16"}, {"B92", "E64"}, {"B184", "E41"}, {"BFL", "EDB"}, {"BDB", "EFL"},
};

// The column order matters: ID, then a base and an exponent for each of the six pairs, then TS and
// TXT. Setup inserts by position, without column names.
std::string CreateTableSql() {
    std::string sql = "CREATE TABLE CASES (ID INTEGER NOT NULL PRIMARY KEY";
    for (int i = 0; i < load::kRowPowers; ++i)
        for (int j = 0; j < 2; ++j)
            sql += std::string(", ") + kRowColumns[i][j] + " " + load::SqlName(load::kRowPowerTypes[i][j]);
    // CHARACTER SET NONE lets the column hold arbitrary bytes, which the texts made for the legacy
    // functions contain.
    sql += ", TS TIMESTAMP, TXT VARCHAR(" + std::to_string(load::kMaxText) + ") CHARACTER SET NONE)";
    return sql;
}

// Scan reads the result by position: 0 is the ID, 1 to 6 are the powers, 7 is FDOM, 8 LIMPA and 9
// STRBLOB.
std::string ScanSql(Functions f) {
    std::string sql = "SELECT ID";
    for (int i = 0; i < load::kRowPowers; ++i) {
        const bool n18_4 = f == Functions::Udr && load::kRowPowerTypes[i][0] == NumType::Numeric18_4;
        sql += std::string(n18_4 ? ", TAV_POWER_N18_4(" : ", TAV_POWER(") + kRowColumns[i][0] + ", " +
               kRowColumns[i][1] + ")";
    }
    // The order by ID is what lets Scan notice a missing or repeated row.
    sql += ", FDOM(TS), LIMPA(TXT), STRBLOB(TXT) FROM CASES WHERE ID BETWEEN ? AND ? ORDER BY ID";
    return sql;
}

// The casts give the parameters their types, since a bare ? as a function argument would not say
// which numeric type is under test. Param binds 0 and 1 to the power, 2 to the timestamp, 3 to the
// LIMPA text and 4 to the STRBLOB text. RDB$DATABASE holds a single row, so one row comes back.
std::string ParamSql(NumType b, NumType e) {
    const std::string text = "VARCHAR(" + std::to_string(load::kMaxText) + ") CHARACTER SET NONE";
    return std::string("SELECT TAV_POWER(CAST(? AS ") + load::SqlName(b) + "), CAST(? AS " +
           load::SqlName(e) + ")), FDOM(CAST(? AS TIMESTAMP)), LIMPA(CAST(? AS " + text +
           ")), STRBLOB(CAST(? AS " + text + ")) FROM RDB$DATABASE";
}

// The victim's query: three million rows, a few seconds of the server's time.
constexpr const char* kLongSql =
    "SELECT /* tav_load victim */ COUNT(*), SUM(TAV_POWER(a.B16, 2)) "
    "FROM CASES a CROSS JOIN (SELECT FIRST 1000 ID FROM CASES) b";

// The sqltype the server describes for a value of type t.
short SqlType(NumType t) {
    if (t == NumType::Float) return SQL_FLOAT;
    if (t == NumType::Double) return SQL_DOUBLE;
    switch (load::StorageBytes(t)) {
        case 2: return SQL_SHORT;
        case 4: return SQL_LONG;
        // Only the 8-byte types get here, as FLOAT and DOUBLE, whose StorageBytes is 0, have
        // returned above.
        default: return SQL_INT64;
    }
}

ISC_TIMESTAMP ToIsc(load::Timestamp t) { return ISC_TIMESTAMP{t.date, t.time}; }

// Catches a statement whose parameters are not described as the test assumes, before a value is
// written in the wrong form. NUMERIC(9,2), for example, must be SQL_LONG with scale -2. In a
// Client the exception counts as a failed statement; in Setup it ends the run.
void CheckVar(const fb::Sqlda& da, int i, NumType t) {
    if (da.Type(i) != SqlType(t) || da.Scale(i) != -load::DecimalDigits(t))
        throw std::logic_error("parameter " + std::to_string(i) + " is not " + load::SqlName(t));
}

// The type is checked for a NULL too. The narrowing to float loses nothing, because Encode admits
// only FLOAT values with at most 24 significant bits and an exponent in range.
void SetNum(fb::Sqlda& da, int i, const load::Num& n) {
    CheckVar(da, i, n.type);
    if (n.null) da.SetNull(i);
    else if (n.type == NumType::Float) da.SetFloat(i, static_cast<float>(n.real));
    else if (n.type == NumType::Double) da.SetDouble(i, n.real);
    else da.SetInteger(i, n.stored);
}

void SetText(fb::Sqlda& da, int i, const load::TextCase& t) {
    if (t.null) da.SetNull(i);
    else da.SetVarying(i, t.text);
}

// ---------------------------------------------------------------------------
// Counts, as a worker reports them on its standard output

struct Counts {
    std::uint64_t power = 0, fdom = 0, limpa = 0, strblob = 0;
    std::uint64_t rows = 0, statements = 0, refusals = 0, mismatches = 0, failed = 0;

    std::uint64_t Calls() const { return power + fdom + limpa + strblob; }
    void Add(const Counts& o) {
        power += o.power, fdom += o.fdom, limpa += o.limpa, strblob += o.strblob;
        rows += o.rows, statements += o.statements, refusals += o.refusals;
        mismatches += o.mismatches, failed += o.failed;
    }
    // Parse reads this text back in the parent, so names, order and number of fields must change
    // in both together.
    std::string Format() const {
        char buf[256];
        std::snprintf(buf, sizeof buf,
                      "RESULT power=%" PRIu64 " fdom=%" PRIu64 " limpa=%" PRIu64 " strblob=%" PRIu64
                      " rows=%" PRIu64 " statements=%" PRIu64 " refusals=%" PRIu64
                      " mismatches=%" PRIu64 " failed=%" PRIu64,
                      power, fdom, limpa, strblob, rows, statements, refusals, mismatches, failed);
        return buf;
    }
    bool Parse(const std::string& text) {
        // Takes the last RESULT in the text, so earlier output cannot be mistaken for the report.
        const auto at = text.rfind("RESULT ");
        if (at == std::string::npos) return false;
        // Anything less than all nine numbers counts as no report, for instance when a worker died
        // while writing.
        return std::sscanf(text.c_str() + at,
                           "RESULT power=%" SCNu64 " fdom=%" SCNu64 " limpa=%" SCNu64
                           " strblob=%" SCNu64 " rows=%" SCNu64 " statements=%" SCNu64
                           " refusals=%" SCNu64 " mismatches=%" SCNu64 " failed=%" SCNu64,
                           &power, &fdom, &limpa, &strblob, &rows, &statements, &refusals,
                           &mismatches, &failed) == 9;
    }
};

// ---------------------------------------------------------------------------
// One client: an attachment and its statements

class Client {
public:
    // The index goes into the generator's seed, so clients draw different statements, while seed_
    // itself stays the common one from which the table rows are rebuilt. The scan is prepared once
    // here and then executed in the transactions that Run opens.
    Client(const std::string& dsn, Functions functions, std::uint64_t seed, int index, int rows)
        : conn_(dsn, Env("ISC_USER"), Env("ISC_PASSWORD")),
          functions_(functions),
          seed_(seed),
          index_(index),
          rows_(rows),
          rng_(seed * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(index) + 1) {
        fb::Transaction t(conn_, true);
        scan_ = std::make_unique<fb::Statement>(conn_, t, ScanSql(functions_));
        t.Commit();
    }

    fb::Connection& Conn() { return conn_; }
    const Counts& Result() const { return counts_; }

    // Statements until the deadline (or n statements), a transaction per
    // eight.  Throws only when the attachment is lost.
    void Run(std::int64_t deadline, std::uint64_t maxStatements = ~0ull) {
        std::uint64_t done = 0;
        while (NowMs() < deadline && done < maxStatements) {
            fb::Transaction t(conn_, true);
            // The deadline is tested again before each statement, so a transaction may end with
            // fewer than eight. Failed statements count towards maxStatements too.
            for (int i = 0; i < 8 && NowMs() < deadline && done < maxStatements; ++i, ++done) {
                const unsigned r = static_cast<unsigned>(rng_.Below(100));
                // About 55 percent scans, 43 percent parameter statements and 2 percent refusals.
                // A failure inside the guard is counted and the loop goes on, unless the
                // attachment is lost.
                Guard([&] {
                    if (r < 55) Scan(t);
                    else if (r < 98) Param(t);
                    else Refused(t);
                });
            }
            // Guarded as well, so that a commit that fails is counted like a failed statement.
            Guard([&] { t.Commit(); });
        }
    }

    void Scan(fb::Transaction& t) {
        const auto lo = static_cast<std::int32_t>(1 + rng_.Below(static_cast<std::uint64_t>(rows_)));
        // Spans 20 to 120 rows, cut at the end of the table: from row 2990 of 3000 at most 11 rows
        // are read.
        const auto hi = static_cast<std::int32_t>(std::min<std::int64_t>(rows_, lo + rng_.Range(19, 119)));
        fb::Statement& s = *scan_;
        s.In().SetInteger(0, lo);
        s.In().SetInteger(1, hi);
        ++counts_.statements;
        // Stands before Execute so that the cursor is closed on every way out. scan_ is used again
        // by the next scan, and a cursor left open would get in its way.
        CursorGuard cursor(s);
        s.Execute(t);
        std::int32_t next = lo;
        const fb::Sqlda& out = s.Out();
        while (s.Fetch()) {
            const auto id = static_cast<std::int32_t>(out.GetInteger(0));
            if (id != next) Mismatch("scan " + std::to_string(lo) + ".." + std::to_string(hi) +
                                     ": row " + std::to_string(id) + " where " +
                                     std::to_string(next) + " was due");
            // Continues from the row that came, not from the one expected, so one gap is reported
            // once and not again for all the rows behind it.
            next = id + 1;
            // Rebuilds the inputs and answers from seed and id. Nothing expected is read from the
            // server, so a value damaged in storage shows up as well.
            const load::Row row = load::MakeRow(seed_, id, BlobTextBytes(functions_));
            const std::string where = "row " + std::to_string(id);
            for (int i = 0; i < load::kRowPowers; ++i)
                CheckPower(out, 1 + i, row.power[i], where);
            CheckFdom(out, 7, row.fdom, where);
            CheckLimpa(out, 8, row.text, where);
            // The blob is read in the transaction that produced it, hence the extra argument.
            CheckBlob(out, 9, row.text, t, where);
            counts_.power += load::kRowPowers;
            ++counts_.fdom, ++counts_.limpa, ++counts_.strblob, ++counts_.rows;
        }
        // Finds rows missing at the end, which the loop cannot see. If no row came at all, next is
        // still lo and the message names lo - 1.
        if (next != hi + 1)
            Mismatch("scan " + std::to_string(lo) + ".." + std::to_string(hi) + " ended at row " +
                     std::to_string(next - 1));
    }

    void Param(fb::Transaction& t) {
        const auto b = static_cast<NumType>(rng_.Below(load::kNumTypes));
        const auto e = static_cast<NumType>(rng_.Below(load::kNumTypes));
        // One prepared statement per pair of types, made at first use and kept for the life of the
        // client. The key is base * 8 + exponent, so NUMERIC(9,2) with DOUBLE PRECISION is 4 * 8 +
        // 7 = 39, and no two pairs share one.
        std::unique_ptr<fb::Statement>& slot = param_[static_cast<int>(b) * load::kNumTypes + static_cast<int>(e)];
        if (!slot) slot = std::make_unique<fb::Statement>(conn_, t, ParamSql(b, e));
        fb::Statement& s = *slot;
        // These values come from the client's own generator and not from a row, so they reach type
        // pairs and inputs that the table does not have.
        const load::PowerCase p = load::MakePowerCase(rng_, b, e);
        const load::FdomCase f = load::MakeFdomCase(rng_);
        const load::TextCase l =
            load::MakeTextCase(rng_, rng_.Chance(95) ? 300 : load::kMaxText, load::TextBytes::Any);
        // LIMPA gets arbitrary bytes in both modes, but the STRBLOB text must be well formed in a
        // UTF8 database, so the two functions need separate texts.
        const load::TextCase sb = load::MakeTextCase(rng_, rng_.Chance(95) ? 300 : load::kMaxText,
                                                     BlobTextBytes(functions_));
        SetNum(s.In(), 0, p.base);
        SetNum(s.In(), 1, p.exponent);
        if (f.null) s.In().SetNull(2);
        else s.In().SetTimestamp(2, ToIsc(f.in));
        SetText(s.In(), 3, l);
        SetText(s.In(), 4, sb);
        ++counts_.statements;
        CursorGuard cursor(s);
        s.Execute(t);
        // The statement selects from a one-row table, so an empty result is a wrong answer and not
        // a failure.
        if (!s.Fetch()) {
            Mismatch("single-row statement gave no row");
            return;
        }
        CheckPower(s.Out(), 0, p, "parameters");
        CheckFdom(s.Out(), 1, f, "parameters");
        CheckLimpa(s.Out(), 2, l, "parameters");
        CheckBlob(s.Out(), 3, sb, t, "parameters");
        ++counts_.power, ++counts_.fdom, ++counts_.limpa, ++counts_.strblob;
    }

    void Refused(fb::Transaction& t) {
        if (functions_ == Functions::Udr && rng_.Chance(25)) {
            Malformed(t);
            return;
        }
        const int i = static_cast<int>(rng_.Below(static_cast<std::uint64_t>(load::kRefusedCaseCount)));
        const load::RefusedCase& c = load::kRefusedCases[i];
        std::unique_ptr<fb::Statement>& slot = refused_[i];
        if (!slot)
            slot = std::make_unique<fb::Statement>(
                conn_, t, std::string("SELECT TAV_POWER(CAST(? AS ") + c.baseType + "), CAST(? AS " +
                              c.exponentType + ")) FROM RDB$DATABASE");
        fb::Statement& s = *slot;
        const double values[2] = {c.base, c.exponent};
        for (int v = 0; v < 2; ++v) {
            if (s.In().Type(v) == SQL_DOUBLE) s.In().SetDouble(v, values[v]);
            else s.In().SetInteger(v, static_cast<std::int64_t>(values[v]));
        }
        ++counts_.statements;
        const std::string what = std::string("TAV_POWER(") + std::to_string(c.base) + ", " +
                                 std::to_string(c.exponent) + ")";
        try {
            CursorGuard cursor(s);
            s.Execute(t);
            // The refusal may arrive from Execute or from Fetch, so both stand inside the try.
            // Without the fetch, an error raised while the row is computed could be missed.
            s.Fetch();
        } catch (const fb::Error& e) {
            // The legacy functions and the UDR routine are refused with different errors, and NaN
            // is told from overflow in both, so the wrong one of the two is not accepted as a
            // refusal.
            if (functions_ == Functions::Legacy ? e.Has(c.nan ? isc_udf_fp_nan : isc_udf_fp_overflow)
                                                : RoutineRefused(e, c.nan)) {
                ++counts_.refusals;
                return;
            }
            // Another error is not the expected refusal; Guard, around the call in Run, counts it
            // as a failed statement.
            throw;
        }
        Mismatch(what + " was not refused");
    }

    // The UDR routine's error: an arithmetic exception whose text names the
    // routine and what the result is.
    static bool RoutineRefused(const fb::Error& e, bool nan) {
        const std::string text = e.what();
        return e.Has(isc_arith_except) && text.find("TAV_POWER: ") != std::string::npos &&
               text.find(nan ? " is not a number (NaN)" : " is infinite") != std::string::npos;
    }

    // STRBLOB of bytes that are not UTF-8, in a UTF8 database: the server
    // refuses to convert the argument.
    void Malformed(fb::Transaction& t) {
        if (!malformed_)
            malformed_ = std::make_unique<fb::Statement>(
                conn_, t, "SELECT STRBLOB(CAST(? AS VARCHAR(40) CHARACTER SET NONE)) FROM RDB$DATABASE");
        // Different ways to be malformed, all of which load::IsUtf8 turns down: a byte that cannot
        // start a sequence, a cut sequence, an overlong form, a surrogate and a stray continuation
        // byte.
        static const char* const kMalformed[] = {"\xFF", "abc\xC3", "\xC0\xAF", "\xED\xA0\x80x",
                                                 "ok \x80 not"};
        const char* text = kMalformed[rng_.Below(std::size(kMalformed))];
        malformed_->In().SetVarying(0, text);
        ++counts_.statements;
        try {
            CursorGuard cursor(*malformed_);
            malformed_->Execute(t);
            malformed_->Fetch();
        } catch (const fb::Error& e) {
            if (e.Has(isc_malformed_string)) {
                ++counts_.refusals;
                return;
            }
            throw;
        }
        Mismatch("STRBLOB of malformed UTF-8 was not refused");
    }

private:
    // Closes a cursor however the statement ends.
    struct CursorGuard {
        explicit CursorGuard(fb::Statement& s) : s_(s) {}
        // Runs during unwinding too, where an exception leaving a destructor would end the
        // program, so errors from Close are dropped. The statement's own error is what gets
        // reported.
        ~CursorGuard() {
            try {
                s_.Close();
            } catch (const std::exception&) {
            }
        }
        fb::Statement& s_;
    };

    template <typename F>
    void Guard(F&& f) {
        try {
            f();
        } catch (const fb::Error& e) {
            Failed(e.what());
            // Rethrown after counting, because no later statement can succeed on a lost
            // attachment. It leaves Run and ends the client's work, while other errors let the
            // loop continue.
            if (e.Fatal()) throw;
        } catch (const std::exception& e) {
            Failed(e.what());
        }
    }

    // Shows the first 20 messages of each kind from a client; the counters behind them keep going.
    // Standard error is used because standard output carries the result line to the parent.
    void Report(const char* kind, const std::string& text, std::uint64_t n) {
        if (n <= 20)
            std::fprintf(stderr, "[client %d] %s: %s\n", index_, kind, text.c_str());
    }
    void Mismatch(const std::string& text) { Report("MISMATCH", text, ++counts_.mismatches); }
    void Failed(const std::string& text) { Report("FAILED STATEMENT", text, ++counts_.failed); }

    void CheckPower(const fb::Sqlda& out, int col, const load::PowerCase& c, const std::string& where) {
        const std::string call = where + ": TAV_POWER(" + load::Describe(c.base) + ", " +
                                 load::Describe(c.exponent) + ")";
        if (c.nullResult) {
            if (!out.IsNull(col)) Mismatch(call + " is not NULL");
            return;
        }
        if (out.IsNull(col)) {
            Mismatch(call + " is NULL");
            return;
        }
        const double got = out.GetDouble(col);
        // Compares bits and not values, so +0 and -0 differ and the last bit must be right. A
        // comparison with == would let a zero of the wrong sign pass.
        if (std::memcmp(&got, &c.expected, sizeof got) != 0) {
            char buf[128];
            std::snprintf(buf, sizeof buf, " = %a (%.17g), want %a (%.17g)", got, got, c.expected,
                          c.expected);
            Mismatch(call + buf);
        }
    }

    void CheckFdom(const fb::Sqlda& out, int col, const load::FdomCase& c, const std::string& where) {
        const std::string call = where + ": FDOM(" + std::to_string(c.in.date) + ", " +
                                 std::to_string(c.in.time) + ")";
        if (c.null) {
            // A NULL case still carries a generated timestamp that was never sent, so the message
            // keeps only the part of the call before the colon.
            if (!out.IsNull(col)) Mismatch(call.substr(0, call.find(':')) + ": FDOM(NULL) is not NULL");
            return;
        }
        if (out.IsNull(col)) {
            Mismatch(call + " is NULL");
            return;
        }
        const ISC_TIMESTAMP got = out.GetTimestamp(col);
        if (got.timestamp_date != c.expected.date || got.timestamp_time != c.expected.time)
            Mismatch(call + " = (" + std::to_string(got.timestamp_date) + ", " +
                     std::to_string(got.timestamp_time) + "), want (" +
                     std::to_string(c.expected.date) + ", " + std::to_string(c.expected.time) + ")");
    }

    void CheckLimpa(const fb::Sqlda& out, int col, const load::TextCase& c, const std::string& where) {
        // Only the UDR routine answers NULL with NULL. A legacy NULL goes on to the comparison
        // below, where limpa is the empty string.
        if (c.null && functions_ == Functions::Udr) {
            if (!out.IsNull(col)) Mismatch(where + ": LIMPA(NULL) is not NULL");
            return;
        }
        if (out.IsNull(col)) {
            Mismatch(where + ": LIMPA is NULL");
            return;
        }
        const std::string got = out.GetString(col);
        if (got != c.limpa)
            Mismatch(where + ": LIMPA of " + std::to_string(c.text.size()) + " bytes gave '" +
                     got.substr(0, 60) + "', want '" + c.limpa.substr(0, 60) + "'");
    }

    void CheckBlob(const fb::Sqlda& out, int col, const load::TextCase& c, fb::Transaction& t,
                   const std::string& where) {
        // As with LIMPA, the legacy function turns NULL into an empty blob, which must be present
        // and is read back as zero bytes.
        if (c.null && functions_ == Functions::Udr) {
            if (!out.IsNull(col)) Mismatch(where + ": STRBLOB(NULL) is not NULL");
            return;
        }
        if (out.IsNull(col)) {
            Mismatch(where + ": STRBLOB is NULL");
            return;
        }
        const std::string got = fb::ReadBlob(conn_, t, out.GetQuad(col));
        if (got != c.blob)
            Mismatch(where + ": STRBLOB of " + std::to_string(c.blob.size()) + " bytes read back " +
                     std::to_string(got.size()) + " bytes, not the same");
    }

    // Declared before the statements, so it is destroyed after them: they are released while the
    // attachment still exists.
    fb::Connection conn_;
    Functions functions_;
    std::uint64_t seed_;
    int index_;
    int rows_;
    load::Rng rng_;
    std::unique_ptr<fb::Statement> scan_;
    // param_ is keyed by the pair of types, refused_ by the position in load::kRefusedCases.
    std::map<int, std::unique_ptr<fb::Statement>> param_, refused_;
    std::unique_ptr<fb::Statement> malformed_;
    Counts counts_;
};

// ---------------------------------------------------------------------------
// Worker and victim processes

struct WorkerArgs {
    Functions functions;
    std::string dsn;
    std::uint64_t seed;
    int index, rows;
    std::int64_t deadline;
    pid_t parent;
};

// argv: ROLE FUNCTIONS DSN SEED INDEX ROWS DEADLINE PARENT (FUNCTIONS: udf or udr)
WorkerArgs ParseWorkerArgs(char** argv) {
    WorkerArgs a;
    a.functions = std::strcmp(argv[2], "udr") == 0 ? Functions::Udr : Functions::Legacy;
    a.dsn = argv[3];
    a.seed = std::strtoull(argv[4], nullptr, 10);
    a.index = std::atoi(argv[5]);
    a.rows = std::atoi(argv[6]);
    a.deadline = std::strtoll(argv[7], nullptr, 10);
    a.parent = static_cast<pid_t>(std::atol(argv[8]));
    // Never outlive the load test.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Has to follow the prctl call. If the parent died before it, no signal would ever come, but
    // the process then has another parent and stops here.
    if (getppid() != a.parent) std::exit(2);
    return a;
}

// Prints a result line and returns 0 even after an error, so the parent learns of failures from
// the counts, and a missing line means that the process itself broke down.
int WorkerMain(char** argv) {
    const WorkerArgs a = ParseWorkerArgs(argv);
    Counts counts;
    try {
        Client client(a.dsn, a.functions, a.seed, a.index, a.rows);
        // The inner try keeps the client alive after its attachment is lost, so the counts
        // gathered up to then can still be read. An error in the constructor goes to the outer
        // handler and is added as one failure.
        try {
            client.Run(a.deadline);
        } catch (const fb::Error&) {
            // the attachment is lost; already counted and reported
        }
        counts = client.Result();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[client %d] FAILED: %s\n", a.index, e.what());
        counts.failed += 1;
    }
    std::printf("%s\n", counts.Format().c_str());
    return 0;
}

int VictimMain(char** argv) {
    const WorkerArgs a = ParseWorkerArgs(argv);
    try {
        Client client(a.dsn, a.functions, a.seed, a.index, a.rows);
        // A few ordinary statements first, so that what gets killed is a client that has already
        // worked, with prepared statements on its attachment.
        client.Run(a.deadline, 4);
        fb::Transaction t(client.Conn(), true);
        fb::Statement s(client.Conn(), t, kLongSql);
        s.Execute(t);
        s.Fetch();  // killed in here
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[victim] %s\n", e.what());
    }
    // Reached only if the long query ended or failed before the signal. The parent then finds an
    // exit and not a death by SIGKILL.
    std::printf("NOT KILLED\n");
    return 3;
}

// ---------------------------------------------------------------------------
// The load test

struct Child {
    pid_t pid = -1;
    int out = -1;  // read end of its standard output
    std::string text;
    int status = 0;
    // Once waitpid has collected a process its pid may be given to another, so it must not be
    // waited for or signalled again.
    bool exited = false;
};

Child Spawn(const char* role, Functions functions, const std::string& dsn, std::uint64_t seed,
            int index, int rows, std::int64_t deadline) {
    int fds[2];
    // Close-on-exec keeps later children from inheriting this pipe. A write end held by another
    // child would hold back the end of file after this one exits.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The copy made as descriptor 1 does not carry the close-on-exec flag, so it alone survives
    // into the child, as its standard output.
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    // Nine entries, in the order ParseWorkerArgs expects; main rejects a worker with any other
    // number.
    const std::string args[] = {"tav_load",
                                role,
                                functions == Functions::Udr ? "udr" : "udf",
                                dsn,
                                std::to_string(seed),
                                std::to_string(index),
                                std::to_string(rows),
                                std::to_string(deadline),
                                std::to_string(getpid())};
    std::vector<char*> argv;
    // These pointers refer into args, which must therefore live until posix_spawn has returned.
    for (const auto& s : args) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    Child c;
    // Starts the program file that is running now, wherever it lies and whatever name it was
    // called by.
    const int rc = posix_spawn(&c.pid, "/proc/self/exe", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must give up its own copy of the write end, or Drain would never see the end of
    // file.
    close(fds[1]);
    if (rc != 0) throw std::runtime_error("posix_spawn failed");
    c.out = fds[0];
    // Without this a read from a silent child would block RunMain, which has to keep sampling and
    // meet the moment of the kill.
    fcntl(c.out, F_SETFL, O_NONBLOCK);
    return c;
}

void Drain(Child& c) {
    if (c.out < 0) return;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(c.out, buf, sizeof buf);
        if (n > 0) {
            c.text.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        // End of file: the descriptor is closed and set to -1, which makes later calls return at
        // once. A negative n, usually no data at the moment, just returns and leaves the pipe open
        // for the next round.
        if (n == 0) {
            close(c.out);
            c.out = -1;
        }
        return;
    }
}

bool Reap(Child& c, bool block) {
    if (c.exited) return true;
    // With WNOHANG the call gives 0 while the child is still running, so exited is set only once
    // the status is valid.
    const pid_t r = waitpid(c.pid, &c.status, block ? 0 : WNOHANG);
    if (r == c.pid) c.exited = true;
    return c.exited;
}

// Counts of the monitoring tables, seen from the test's own attachment.
struct Monitor {
    // The statement is prepared once and run again for each sample. The long query is recognised
    // by the comment inside kLongSql, so the text there and the one here must agree.
    explicit Monitor(fb::Connection& c) : conn(c) {
        fb::Transaction t(conn, true);
        stmt = std::make_unique<fb::Statement>(
            conn, t,
            "SELECT (SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
            "          AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION), "
            "       (SELECT COUNT(*) FROM MON$STATEMENTS s JOIN MON$ATTACHMENTS a "
            "          ON a.MON$ATTACHMENT_ID = s.MON$ATTACHMENT_ID "
            "          WHERE a.MON$REMOTE_PID = ? AND s.MON$STATE = 1 "
            "          AND s.MON$SQL_TEXT CONTAINING 'tav_load victim'), "
            "       (SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = ?) "
            "FROM RDB$DATABASE");
        t.Commit();
    }
    // attachments of others; the victim's running long query; its attachments
    void Sample(pid_t victim, std::int64_t& others, std::int64_t& running, std::int64_t& victimAtt) {
        fb::Transaction t(conn, true);  // a fresh snapshot
        // Both parameters take the victim's process id: the first picks its running query, the
        // second its attachments.
        stmt->In().SetInteger(0, victim);
        stmt->In().SetInteger(1, victim);
        stmt->Execute(t);
        if (!stmt->Fetch()) throw std::runtime_error("monitor gave no row");
        others = stmt->Out().GetInteger(0);
        running = stmt->Out().GetInteger(1);
        victimAtt = stmt->Out().GetInteger(2);
        stmt->Close();
        t.Commit();
    }
    // Only a reference, so the connection has to outlive the monitor; in RunMain it is declared
    // first.
    fb::Connection& conn;
    std::unique_ptr<fb::Statement> stmt;
};

void Setup(fb::Connection& c, Functions functions, std::uint64_t seed, int rows) {
    {
        // The table gets a transaction of its own because the INSERT below can be prepared only
        // once the new table has been committed.
        fb::Transaction t(c, false);
        t.ExecuteImmediate(c, CreateTableSql());
        t.Commit();
    }
    fb::Transaction t(c, false);
    std::string sql = "INSERT INTO CASES VALUES (?";
    // 14 more markers after the first: 12 for the power columns, one for TS and one for TXT.
    for (int i = 0; i < 2 * load::kRowPowers + 2; ++i) sql += ", ?";
    fb::Statement ins(c, t, sql + ")");
    // Ids run from 1 to rows without a gap, which is what Scan takes for granted.
    for (std::int32_t id = 1; id <= rows; ++id) {
        const load::Row row = load::MakeRow(seed, id, BlobTextBytes(functions));
        fb::Sqlda& in = ins.In();
        in.SetInteger(0, id);
        for (int i = 0; i < load::kRowPowers; ++i) {
            SetNum(in, 1 + 2 * i, row.power[i].base);
            SetNum(in, 2 + 2 * i, row.power[i].exponent);
        }
        // With six pairs in 1 to 12, the timestamp is parameter 13 and the text 14.
        const int ts = 1 + 2 * load::kRowPowers;
        if (row.fdom.null) in.SetNull(ts);
        else in.SetTimestamp(ts, ToIsc(row.fdom.in));
        SetText(in, ts + 1, row.text);
        ins.Execute(t);
    }
    // The clients work through attachments of their own and see the rows only after this commit.
    t.Commit();
}

int RunMain(int argc, char** argv) {
    Functions functions = Functions::Legacy;
    if (argc > 2 && std::strcmp(argv[2], "--udr") == 0) {
        functions = Functions::Udr;
        // Drops one argument, so that DSN, SECONDS and CLIENTS are at positions 2 to 4 with or
        // without the option.
        --argc, ++argv;
    }
    if (argc < 5) {
        std::fprintf(stderr, "usage: tav_load run [--udr] DSN SECONDS CLIENTS [SEED]\n");
        return 2;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // ends with the script that runs it
    const std::string dsn = argv[2];
    const int seconds = std::atoi(argv[3]);
    const int clients = std::atoi(argv[4]);
    std::uint64_t seed = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 0;
    // A seed of 0, or none, means a new one from time and process id. It is printed below, so a
    // run can be repeated with the same table and the same random choices.
    if (seed == 0) seed = static_cast<std::uint64_t>(time(nullptr)) ^ (static_cast<std::uint64_t>(getpid()) << 32);
    constexpr int kRows = 3000;
    const std::string user = Env("ISC_USER"), password = Env("ISC_PASSWORD");
    if (user.empty() || password.empty()) {
        std::fprintf(stderr, "tav_load: set ISC_USER and ISC_PASSWORD\n");
        return 2;
    }
    std::vector<std::string> problems;
    // Records a problem without stopping. The list decides the verdict at the end, and the message
    // is flushed at once so that it is seen even if the run hangs later.
    auto problem = [&](const std::string& p) {
        problems.push_back(p);
        std::printf("load: PROBLEM: %s\n", p.c_str());
        std::fflush(stdout);
    };

    // The server checks passwords: a wrong one is refused.
    try {
        fb::Connection wrong(dsn, user, password + "x");
        problem("a wrong password was accepted");
    } catch (const fb::Error& e) {
        // Being refused is not enough: an unreachable server would also throw, so the error has to
        // be the login one.
        if (!e.Has(isc_login)) problem(std::string("wrong password: unexpected error ") + e.what());
    }

    fb::Connection admin(dsn, user, password);
    Setup(admin, functions, seed, kRows);
    Monitor monitor(admin);
    std::printf("load: %s; seed %" PRIu64 ", %d rows, %d clients and one to kill, %d s\n",
                functions == Functions::Udr ? "the UDR routines (tavUDR)" : "the legacy functions (tavUDF)",
                seed, kRows, clients, seconds);
    std::fflush(stdout);

    const std::int64_t start = NowMs();
    const std::int64_t deadline = start + seconds * 1000LL;
    std::vector<Child> children;
    for (int i = 0; i < clients; ++i) children.push_back(Spawn("worker", functions, dsn, seed, i, kRows, deadline));
    // The victim takes index clients, one past the workers, and stays out of children, since it is
    // meant to leave no result.
    Child victim = Spawn("victim", functions, dsn, seed, clients, kRows, deadline);

    std::int64_t peak = 0, atKill = -1, killedAt = -1, goneAfter = -1;
    bool killed = false;
    while (NowMs() < deadline) {
        std::int64_t others = 0, running = 0, victimAtt = 0;
        try {
            monitor.Sample(victim.pid, others, running, victimAtt);
        } catch (const std::exception& e) {
            problem(std::string("monitoring failed: ") + e.what());
            break;
        }
        if (others > peak) peak = others;
        // The kill waits until the server itself shows the query as running. A fixed delay could
        // hit the victim while it is still connecting.
        if (!killed && running > 0) {
            SleepMs(300);  // well inside the query
            atKill = others;
            // Checked just before the signal, since the query may have ended during the pause and
            // the kill would then prove nothing.
            if (Reap(victim, false)) {
                problem("the client to kill ended by itself");
            } else {
                kill(victim.pid, SIGKILL);
                killedAt = NowMs();
                // Waits for the death, so that the status is valid for the check below.
                Reap(victim, true);
                Drain(victim);
                if (!WIFSIGNALED(victim.status) || WTERMSIG(victim.status) != SIGKILL)
                    problem("the client to kill did not die of SIGKILL");
                // The same client connects again and carries on.
                children.push_back(Spawn("worker", functions, dsn, seed, clients, kRows, deadline));
            }
            // Also set when the victim ended by itself, so that the attempt is made only once.
            killed = true;
        } else if (killed && goneAfter < 0 && victimAtt == 0) {
            goneAfter = NowMs() - killedAt;
        }
        // The pipes are emptied in each round, so a child does not block on a full one.
        for (auto& c : children) Drain(c);
        SleepMs(100);
    }
    if (!killed) {
        problem("the client to kill never started its query");
        kill(victim.pid, SIGKILL);
        Reap(victim, true);
    }

    // Every client stops by itself after its last statement.
    const std::int64_t hardStop = deadline + 60000;
    for (;;) {
        bool all = true;
        for (auto& c : children) {
            Drain(c);
            // Reap stands on the left of && so that it is called for each child. The other way
            // round, the first one still running would keep those after it from being collected.
            all = Reap(c, false) && all;
        }
        if (all || NowMs() > hardStop) break;
        SleepMs(50);
    }
    Counts total;
    int reported = 0;
    Counts reconnected;
    for (std::size_t i = 0; i < children.size(); ++i) {
        Child& c = children[i];
        if (!c.exited) {
            problem("client " + std::to_string(i) + " did not stop");
            kill(c.pid, SIGKILL);
            Reap(c, true);
        }
        // Reads what was written between the last round and the exit, which is usually where the
        // result line is.
        Drain(c);
        Counts k;
        if (!k.Parse(c.text) || !WIFEXITED(c.status) || WEXITSTATUS(c.status) != 0) {
            problem("client " + std::to_string(i) + " gave no result");
            continue;
        }
        ++reported;
        total.Add(k);
        // The replacement was added after the workers 0 to clients - 1, so it sits at position
        // clients.
        if (static_cast<int>(i) == clients) reconnected = k;
    }
    const double elapsed = static_cast<double>(NowMs() - start) / 1000.0;

    // The killed client's attachment is gone, and so is every other.
    std::int64_t left = -1;
    // The server may need a moment to clear attachments after their clients end, so up to 100
    // samples are taken, 100 ms apart. The test's own attachment is left out of the count, which
    // is why 0 can be reached.
    for (int i = 0; i < 100; ++i) {
        std::int64_t running = 0, victimAtt = 0;
        monitor.Sample(victim.pid, left, running, victimAtt);
        // Covers a kill so late that the main loop ended before the attachment was seen to go.
        if (goneAfter < 0 && killedAt >= 0 && victimAtt == 0) goneAfter = NowMs() - killedAt;
        if (left == 0) break;
        SleepMs(100);
    }

    // The server still answers, and answers right.
    Client after(dsn, functions, seed, clients + 1, kRows);
    after.Run(NowMs() + 60000, 40);

    std::printf("load: %d of %zu clients reported; peak %" PRId64 " client attachments at once\n",
                reported, children.size(), peak);
    if (killed)
        std::printf("load: killed a client (SIGKILL) in the middle of its query, %" PRId64
                    " client attachments open; the server dropped its attachment after %" PRId64
                    " ms; reconnected, it made %" PRIu64 " calls\n",
                    atKill, goneAfter, reconnected.Calls());
    std::printf("load: %" PRIu64 " calls in %.1f s (TAV_POWER %" PRIu64 ", FDOM %" PRIu64
                ", LIMPA %" PRIu64 ", STRBLOB %" PRIu64 "), %" PRIu64 " rows, %" PRIu64
                " statements, %" PRIu64 " refused as expected\n",
                total.Calls(), elapsed, total.power, total.fdom, total.limpa, total.strblob,
                total.rows, total.statements, total.refusals);
    std::printf("load: mismatches %" PRIu64 ", failed statements %" PRIu64 "\n", total.mismatches,
                total.failed);
    std::printf("load: after the load: %" PRIu64 " calls, mismatches %" PRIu64
                ", failed statements %" PRIu64 ", other attachments left %" PRId64 "\n",
                after.Result().Calls(), after.Result().mismatches, after.Result().failed, left);

    if (reported != static_cast<int>(children.size())) problem("not every client reported");
    // Shows that the load was really concurrent: clients that ran one after another would give
    // right answers but a low peak.
    if (peak < clients) problem("fewer client attachments at once than clients");
    if (killed && reconnected.Calls() == 0) problem("the reconnected client made no calls");
    if (killed && goneAfter < 0) problem("the killed client's attachment stayed");
    if (left != 0) problem("attachments left after the clients ended");
    if (total.mismatches != 0 || after.Result().mismatches != 0) problem("wrong answers");
    if (total.failed != 0 || after.Result().failed != 0) problem("failed statements");
    // Guards against an empty success, since a run without any call has no mismatches either.
    if (total.Calls() == 0) problem("no calls");
    std::printf("load: %s\n", problems.empty() ? "PASSED" : "FAILED");
    // The exit code is 0 for a pass and 1 for any recorded problem; 2 is kept for wrong usage or
    // missing credentials.
    return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string role = argc > 1 ? argv[1] : "";
    try {
        if (role == "run") return RunMain(argc, argv);
        // The worker and victim roles are meant for Spawn only. With another number of arguments
        // they fall through to the usage text, so ParseWorkerArgs never reads past the end of
        // argv.
        if ((role == "worker" || role == "victim") && argc == 9)
            return role == "worker" ? WorkerMain(argv) : VictimMain(argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tav_load: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: tav_load run [--udr] DSN SECONDS CLIENTS [SEED]\n");
    return 2;
}
