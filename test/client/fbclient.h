// fbclient.h - a thin layer over the legacy client API of libfbclient:
// attachments, transactions, prepared statements with their XSQLDA buffers,
// and blob reading.  Every failure of the server or the network is thrown as
// fb::Error with the status vector's codes and text.  The one client of that
// API in the tree: the load test's clients (test/load) and the benchmarks'
// (bench/) link it.
#ifndef TAVUDF_CLIENT_FBCLIENT_H
#define TAVUDF_CLIENT_FBCLIENT_H

#include <ibase.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fb {

class Error : public std::runtime_error {
public:
    Error(const std::string& what, const ISC_STATUS* status);
    // The gds codes of the status vector, in order.
    const std::vector<ISC_STATUS>& Codes() const { return codes_; }
    bool Has(ISC_STATUS code) const;
    // The attachment is unusable (network or shutdown error).
    bool Fatal() const;

private:
    std::vector<ISC_STATUS> codes_;
};

// Throws Error unless status reports success.
void Check(const ISC_STATUS* status, const char* what);

class Connection {
public:
    // Attaches to dsn (host/port:path, or a plain path for the embedded
    // engine) with the connection character set NONE: strings travel as
    // bytes.  An empty password sends none (the embedded engine needs only
    // the user name).
    Connection(const std::string& dsn, const std::string& user, const std::string& password);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    isc_db_handle* Handle() { return &db_; }
    void Detach();

private:
    isc_db_handle db_ = 0;
};

class Transaction {
public:
    // Read committed (record versions), no wait.
    explicit Transaction(Connection& c, bool readOnly);
    ~Transaction();  // rolls back a transaction still open
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    isc_tr_handle* Handle() { return &tr_; }
    void Commit();
    void Rollback();
    void ExecuteImmediate(Connection& c, const std::string& sql);

private:
    isc_tr_handle tr_ = 0;
};

// An XSQLDA with a value buffer and a null indicator for every variable.
class Sqlda {
public:
    Sqlda();
    XSQLDA* Get() { return da_; }
    int Count() const { return da_->sqld; }
    // Room for n variables (keeps nothing).
    void Reserve(int n);
    // Buffers for the variables the server described; every variable made
    // nullable.
    void Bind();
    const XSQLVAR& Var(int i) const { return da_->sqlvar[i]; }
    short Type(int i) const { return static_cast<short>(da_->sqlvar[i].sqltype & ~1); }
    short Scale(int i) const { return da_->sqlvar[i].sqlscale; }

    void SetNull(int i);
    // The stored integer of a SMALLINT, INTEGER or BIGINT variable (its
    // scale is the caller's business); throws if it does not fit.
    void SetInteger(int i, std::int64_t stored);
    void SetFloat(int i, float v);
    void SetDouble(int i, double v);
    void SetTimestamp(int i, ISC_TIMESTAMP ts);
    void SetVarying(int i, const std::string& bytes);

    bool IsNull(int i) const;
    double GetDouble(int i) const;
    std::int64_t GetInteger(int i) const;
    ISC_TIMESTAMP GetTimestamp(int i) const;
    std::string GetString(int i) const;  // VARCHAR or CHAR
    ISC_QUAD GetQuad(int i) const;       // blob id

private:
    void Expect(int i, short type) const;
    std::unique_ptr<char[]> daMemory_;
    XSQLDA* da_ = nullptr;
    std::vector<std::unique_ptr<std::max_align_t[]>> buffers_;
    std::vector<short> indicators_;
};

class Statement {
public:
    Statement(Connection& c, Transaction& t, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Sqlda& In() { return in_; }
    Sqlda& Out() { return out_; }
    // Executes with the input variables as set; a SELECT opens its cursor.
    void Execute(Transaction& t);
    // Next row into Out(); false at the end.
    bool Fetch();
    // Closes the cursor of a SELECT.
    void Close();

private:
    isc_stmt_handle stmt_ = 0;
    Sqlda in_, out_;
    bool open_ = false;
};

// The whole content of a blob.
std::string ReadBlob(Connection& c, Transaction& t, ISC_QUAD id);

}  // namespace fb

#endif  // TAVUDF_CLIENT_FBCLIENT_H
