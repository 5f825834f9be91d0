// fake_host.h - the parts of a Firebird server that the tavUDR routines talk
// to, as small in-process objects: status, master, UDR plugin registry,
// routine and message metadata, external context, attachment, transaction
// and blob.  Each reference-counted object counts its references, so a test
// can check that the module releases every interface it obtained; blobs can
// be told to fail, so that the error paths run.
#ifndef TAVUDF_TEST_FAKE_HOST_H
#define TAVUDF_TEST_FAKE_HOST_H

#include <firebird/Interface.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace fake {

using Firebird::CheckStatusWrapper;

// ---------------------------------------------------------------------------
// Status: keeps its own copies of every string of a vector.

class Status final : public Firebird::IStatusImpl<Status, CheckStatusWrapper> {
public:
    // A new status has to pass through init, because Codes and Text walk the error vector until
    // they meet isc_arg_end and an empty vector would have no terminator.
    Status() { init(); }

    // Only a status created with new may be disposed, such as those from Master::getStatus and
    // clone; one on a test's stack must not be.
    void dispose() override { delete this; }
    // Puts both vectors back to the success form, code 0 followed by the terminator. strings_ is
    // emptied after the vectors are replaced, so no entry is left pointing at a freed string.
    void init() override {
        errors_.assign({isc_arg_gds, 0, isc_arg_end});
        warnings_.assign({isc_arg_gds, 0, isc_arg_end});
        strings_.clear();
        state_ = 0;
    }
    unsigned getState() const override { return state_; }
    // length counts vector elements, not clusters, and copying ends earlier if isc_arg_end comes
    // first. Copy clears the destination before it reads, so value must not point into this
    // status's own error vector.
    void setErrors2(unsigned length, const intptr_t* value) override {
        Copy(errors_, length, value);
        state_ |= STATE_ERRORS;
    }
    // Warnings have their own vector and state bit but share strings_ with the errors. Setting one
    // therefore leaves the other's text in place until init.
    void setWarnings2(unsigned length, const intptr_t* value) override {
        Copy(warnings_, length, value);
        state_ |= STATE_WARNINGS;
    }
    void setErrors(const intptr_t* value) override { setErrors2(Length(value), value); }
    void setWarnings(const intptr_t* value) override { setWarnings2(Length(value), value); }
    const intptr_t* getErrors() const override { return errors_.data(); }
    const intptr_t* getWarnings() const override { return warnings_.data(); }
    // Copies only the vectors whose state bit is set. The setters duplicate the strings again, so
    // the clone stays valid after the source is gone. The caller owns the clone and frees it with
    // dispose.
    Firebird::IStatus* clone() const override {
        auto* s = new Status;
        if (state_ & STATE_ERRORS) s->setErrors(errors_.data());
        if (state_ & STATE_WARNINGS) s->setWarnings(warnings_.data());
        return s;
    }

    bool Failed() const { return (state_ & STATE_ERRORS) != 0; }

    // Error codes in order, and the text of every string argument joined by '|'.
    std::vector<intptr_t> Codes() const {
        // Steps of two are enough because Copy turns the three-element isc_arg_cstring cluster
        // into a pair. After init the result is a single 0, not an empty list.
        std::vector<intptr_t> codes;
        for (std::size_t i = 0; errors_[i] != isc_arg_end; i += 2)
            if (errors_[i] == isc_arg_gds) codes.push_back(errors_[i + 1]);
        return codes;
    }
    std::string Text() const {
        std::string text;
        // Counted strings are included, since Copy stored them as isc_arg_string;
        // isc_arg_interpreted and isc_arg_sql_state texts are left out.
        for (std::size_t i = 0; errors_[i] != isc_arg_end; i += 2)
            if (errors_[i] == isc_arg_string) {
                if (!text.empty()) text += '|';
                text += reinterpret_cast<const char*>(errors_[i + 1]);
            }
        return text;
    }

private:
    // Number of elements before the terminator. A cstring cluster is kind, length and address, the
    // others are kind and value, so {isc_arg_gds, code, isc_arg_string, text, isc_arg_end} gives
    // 4.
    static unsigned Length(const intptr_t* v) {
        unsigned n = 0;
        while (v[n] != isc_arg_end) n += v[n] == isc_arg_cstring ? 3 : 2;
        return n;
    }
    // Rebuilds a vector so that it depends on none of the caller's memory: string arguments go
    // into strings_ and the vector gets their new addresses. strings_ only grows here, because the
    // other vector may still point into it.
    void Copy(std::vector<intptr_t>& to, unsigned length, const intptr_t* v) {
        to.clear();
        for (unsigned i = 0; i < length && v[i] != isc_arg_end;) {
            const intptr_t kind = v[i];
            if (kind == isc_arg_cstring) {
                // The length is taken from the cluster, so the source text needs no NUL at its
                // end.
                strings_.emplace_back(reinterpret_cast<const char*>(v[i + 2]),
                                      static_cast<std::size_t>(v[i + 1]));
                to.push_back(isc_arg_string);
                // Short strings keep their characters inside the std::string object, so the object
                // itself must not move. Appending to a deque leaves existing elements where they
                // are, which a growing vector would not.
                to.push_back(reinterpret_cast<intptr_t>(strings_.back().c_str()));
                i += 3;
            } else if (kind == isc_arg_string || kind == isc_arg_interpreted ||
                       kind == isc_arg_sql_state) {
                strings_.emplace_back(reinterpret_cast<const char*>(v[i + 1]));
                to.push_back(kind);
                to.push_back(reinterpret_cast<intptr_t>(strings_.back().c_str()));
                i += 2;
            } else {
                // Codes and numbers are plain values and are copied as they stand.
                to.push_back(kind);
                to.push_back(v[i + 1]);
                i += 2;
            }
        }
        // The terminator is added here even when length stopped the loop before the source's own,
        // so readers can rely on it.
        to.push_back(isc_arg_end);
    }

    std::vector<intptr_t> errors_, warnings_;
    std::deque<std::string> strings_;  // stable addresses
    unsigned state_ = 0;
};

// Sets a plain error with one text on a status.
inline void Fail(CheckStatusWrapper* status, const char* text) {
    // The array is gone when this function returns, so the status underneath must copy both the
    // vector and the text, as Status does.
    const intptr_t v[] = {isc_arg_gds, isc_random, isc_arg_string,
                          reinterpret_cast<intptr_t>(text), isc_arg_end};
    status->setErrors(v);
}

// ---------------------------------------------------------------------------
// Reference counting shared by the fakes: the object lives on the test's
// stack; the count tells whether the module released what it took.

template <typename Name, typename Base>
class Counted : public Base {
public:
    // The count is a plain int, so the fakes are meant for use from one thread. release never
    // deletes the object, whatever the count falls to.
    void addRef() override { ++refs; }
    int release() override { return --refs; }
    // Back at 1 after a test means every addRef was matched by a release. A higher value is a
    // reference still held, a lower one a release too many.
    int refs = 1;  // the test's own reference
};

// ---------------------------------------------------------------------------
// Master: only statuses are needed.

class Master final : public Firebird::IMasterImpl<Master, CheckStatusWrapper> {
public:
    // The new status belongs to the caller, who frees it with dispose.
    Firebird::IStatus* getStatus() override {
        ++statuses;
        return new Status;
    }
    Firebird::IProvider* getDispatcher() override { return nullptr; }
    Firebird::IPluginManager* getPluginManager() override { return nullptr; }
    Firebird::ITimerControl* getTimerControl() override { return nullptr; }
    Firebird::IDtc* getDtc() override { return nullptr; }
    Firebird::IAttachment* registerAttachment(Firebird::IProvider*, Firebird::IAttachment*) override {
        return nullptr;
    }
    Firebird::ITransaction* registerTransaction(Firebird::IAttachment*,
                                                Firebird::ITransaction*) override {
        return nullptr;
    }
    Firebird::IMetadataBuilder* getMetadataBuilder(CheckStatusWrapper*, unsigned) override {
        return nullptr;
    }
    int serverMode(int) override { return 0; }
    Firebird::IUtil* getUtilInterface() override { return nullptr; }
    Firebird::IConfigManager* getConfigManager() override { return nullptr; }
    FB_BOOLEAN getProcessExiting() override { return FB_FALSE; }

    // Counts the statuses handed out; disposing of one does not lower it.
    int statuses = 0;
};

// ---------------------------------------------------------------------------
// The UDR plugin registry the module's entry point fills.

class UdrPlugin final : public Firebird::IUdrPluginImpl<UdrPlugin, CheckStatusWrapper> {
public:
    Firebird::IMaster* getMaster() override { return &master; }
    // The map copies the name but keeps the bare factory pointer, which a test then looks up by
    // routine name. Registering a name again replaces the earlier factory.
    void registerFunction(CheckStatusWrapper*, const char* name,
                          Firebird::IUdrFunctionFactory* factory) override {
        functions[name] = factory;
    }
    // Only functions are expected, so a procedure or a trigger comes back to the entry point as an
    // error status and is not stored.
    void registerProcedure(CheckStatusWrapper* status, const char*,
                           Firebird::IUdrProcedureFactory*) override {
        Fail(status, "unexpected procedure");
    }
    void registerTrigger(CheckStatusWrapper* status, const char*,
                         Firebird::IUdrTriggerFactory*) override {
        Fail(status, "unexpected trigger");
    }

    Master master;
    std::map<std::string, Firebird::IUdrFunctionFactory*> functions;
};

// ---------------------------------------------------------------------------
// Message metadata, laid out as the server lays out a message: each value
// aligned to its size (at most 8), its ISC_SHORT null indicator after it.

struct FieldSpec {
    // Given without the nullable bit, since getType adds it.
    unsigned type;      // SQL_*
    unsigned length;    // bytes of the value (VARCHAR: without the length word)
    int scale = 0;
    int subType = 0;
    unsigned charSet = 0;
};

// The constructor works out the whole layout once. fields_, offsets_ and nullOffsets_ run in
// parallel, one entry for each field, and do not change afterwards.
class Metadata final : public Counted<Metadata,
                                      Firebird::IMessageMetadataImpl<Metadata, CheckStatusWrapper>> {
public:
    // shift moves every value and indicator by that many bytes, to check
    // that nothing relies on alignment.
    explicit Metadata(std::vector<FieldSpec> fields, unsigned shift = 0)
        : fields_(std::move(fields)) {
        // at is the position without the shift, which is added only when an offset is stored. The
        // alignment steps thus work on the normal layout. VARCHAR(5) then INTEGER gives values at
        // 0 and 12 and indicators at 8 and 16; with shift 1 they are at 1, 13, 9 and 17.
        unsigned at = 0;
        for (const FieldSpec& f : fields_) {
            const unsigned align = AlignOf(f);
            // Rounds up to the next multiple of the alignment: position 10 with alignment 4
            // becomes 13 / 4 * 4 = 12.
            at = (at + align - 1) / align * align;
            offsets_.push_back(at + shift);
            // A VARCHAR value begins with a two-byte length word that FieldSpec::length leaves
            // out.
            at += f.type == SQL_VARYING ? f.length + 2 : f.length;
            // The indicator is a two-byte integer, so an odd end is rounded up first: a value
            // ending at 7 has its indicator at 8.
            at = (at + 1) / 2 * 2;
            nullOffsets_.push_back(at + shift);
            at += 2;
        }
        // Rounded up to a multiple of 8 with the shift included, so a buffer of this size also
        // holds the last shifted indicator. In the example above, 18 becomes 24, with or without
        // the shift of 1.
        length_ = (at + shift + 7) / 8 * 8;
    }

    unsigned getCount(CheckStatusWrapper*) override { return static_cast<unsigned>(fields_.size()); }
    const char* getField(CheckStatusWrapper*, unsigned) override { return ""; }
    const char* getRelation(CheckStatusWrapper*, unsigned) override { return ""; }
    const char* getOwner(CheckStatusWrapper*, unsigned) override { return ""; }
    const char* getAlias(CheckStatusWrapper*, unsigned) override { return ""; }
    // The low bit of an SQL type code marks a nullable field. It is set for every field, in
    // agreement with isNullable, so a reader has to mask it off before comparing with SQL_VARYING
    // and the like.
    unsigned getType(CheckStatusWrapper* s, unsigned i) override { return At(s, i).type | 1u; }
    FB_BOOLEAN isNullable(CheckStatusWrapper*, unsigned) override { return FB_TRUE; }
    int getSubType(CheckStatusWrapper* s, unsigned i) override { return At(s, i).subType; }
    unsigned getLength(CheckStatusWrapper* s, unsigned i) override { return At(s, i).length; }
    int getScale(CheckStatusWrapper* s, unsigned i) override { return At(s, i).scale; }
    unsigned getCharSet(CheckStatusWrapper* s, unsigned i) override { return At(s, i).charSet; }
    unsigned getOffset(CheckStatusWrapper* s, unsigned i) override {
        // Called only for the error it sets on a bad index. The offset vectors have no substitute
        // entry, so the next line checks the range again and returns 0.
        At(s, i);
        return i < offsets_.size() ? offsets_[i] : 0;
    }
    unsigned getNullOffset(CheckStatusWrapper* s, unsigned i) override {
        At(s, i);
        return i < nullOffsets_.size() ? nullOffsets_[i] : 0;
    }
    Firebird::IMetadataBuilder* getBuilder(CheckStatusWrapper*) override { return nullptr; }
    unsigned getMessageLength(CheckStatusWrapper*) override { return length_; }

    // For the tests, which place and read values through these. The shift is included and the
    // index is not checked.
    unsigned Offset(unsigned i) const { return offsets_[i]; }
    unsigned NullOffset(unsigned i) const { return nullOffsets_[i]; }
    unsigned Length() const { return length_; }

private:
    // The result divides in the constructor, so it must not be 0.
    static unsigned AlignOf(const FieldSpec& f) {
        switch (f.type) {
            case SQL_TEXT: return 1;
            case SQL_VARYING: return 2;
            // Both are eight bytes long but consist of two 32-bit halves, so they align to 4 and
            // must not fall through to the rule by length.
            case SQL_TIMESTAMP:
            case SQL_BLOB: return 4;
            // Numbers align to their own length, up to 8. A length of 0 gives 1.
            default: return f.length >= 8 ? 8 : (f.length ? f.length : 1);
        }
    }

    // The getters go through this range check. A bad index sets an error on the status and yields
    // a field of zeros, so the getter can still return a value.
    const FieldSpec& At(CheckStatusWrapper* status, unsigned i) {
        // Static because a reference to it is returned and has to outlive the call.
        static const FieldSpec none{0, 0};
        if (i >= fields_.size()) {
            Fail(status, "field index out of range");
            return none;
        }
        return fields_[i];
    }

    std::vector<FieldSpec> fields_;
    std::vector<unsigned> offsets_, nullOffsets_;
    unsigned length_ = 0;
};

class RoutineMetadata final
    : public Firebird::IRoutineMetadataImpl<RoutineMetadata, CheckStatusWrapper> {
public:
    // One shift applies to both messages. In the initializer list the arguments in and out are the
    // parameters, not the members of the same name.
    RoutineMetadata(std::string name, std::vector<FieldSpec> in, std::vector<FieldSpec> out,
                    std::string package = "", unsigned shift = 0)
        : name_(std::move(name)), package_(std::move(package)), in(std::move(in), shift),
          out(std::move(out), shift) {}

    const char* getPackage(CheckStatusWrapper*) const override { return package_.c_str(); }
    const char* getName(CheckStatusWrapper*) const override { return name_.c_str(); }
    const char* getEntryPoint(CheckStatusWrapper*) const override { return ""; }
    const char* getBody(CheckStatusWrapper*) const override { return ""; }
    // The caller receives a reference of its own and has to release it; a missing release shows as
    // in.refs above 1.
    Firebird::IMessageMetadata* getInputMetadata(CheckStatusWrapper*) const override {
        in.addRef();
        return &in;
    }
    Firebird::IMessageMetadata* getOutputMetadata(CheckStatusWrapper*) const override {
        out.addRef();
        return &out;
    }
    Firebird::IMessageMetadata* getTriggerMetadata(CheckStatusWrapper*) const override {
        return nullptr;
    }
    const char* getTriggerTable(CheckStatusWrapper*) const override { return ""; }
    unsigned getTriggerType(CheckStatusWrapper*) const override { return 0; }

private:
    std::string name_, package_;

public:
    // Mutable because the const getters raise the counts and hand out non-const pointers. They are
    // public so that tests can read refs and the offsets.
    mutable Metadata in, out;
};

// ---------------------------------------------------------------------------
// Transaction, blob and attachment.

class Transaction final
    : public Counted<Transaction, Firebird::ITransactionImpl<Transaction, CheckStatusWrapper>> {
public:
    void getInfo(CheckStatusWrapper*, unsigned, const unsigned char*, unsigned,
                 unsigned char*) override {}
    void prepare(CheckStatusWrapper*, unsigned, const unsigned char*) override {}
    // Ending the transaction does nothing and leaves refs alone, unlike Blob::close, so a
    // reference from Context::getTransaction still needs its release.
    void commit(CheckStatusWrapper*) override {}
    void commitRetaining(CheckStatusWrapper*) override {}
    void rollback(CheckStatusWrapper*) override {}
    void rollbackRetaining(CheckStatusWrapper*) override {}
    void disconnect(CheckStatusWrapper*) override {}
    Firebird::ITransaction* join(CheckStatusWrapper*, Firebird::ITransaction*) override {
        return nullptr;
    }
    Firebird::ITransaction* validate(CheckStatusWrapper*, Firebird::IAttachment*) override {
        return nullptr;
    }
    Firebird::ITransaction* enterDtc(CheckStatusWrapper*) override { return nullptr; }
};

// A blob being written.  close and cancel release the interface when they
// succeed, as the server's do.
class Blob final : public Counted<Blob, Firebird::IBlobImpl<Blob, CheckStatusWrapper>> {
public:
    void getInfo(CheckStatusWrapper*, unsigned, const unsigned char*, unsigned,
                 unsigned char*) override {}
    int getSegment(CheckStatusWrapper* status, unsigned, void*, unsigned*) override {
        Fail(status, "not readable");
        return 0;
    }
    // segments.size() is the index of the segment about to be stored. With failPutAt = 2, two
    // segments are accepted and the third is refused; as a refused one is not stored, further
    // attempts are refused too.
    void putSegment(CheckStatusWrapper* status, unsigned length, const void* buffer) override {
        if (failPutAt >= 0 && static_cast<int>(segments.size()) == failPutAt) {
            Fail(status, "fake: segment refused");
            return;
        }
        // Copied by length, so NUL bytes are kept and the caller may reuse its buffer at once.
        segments.emplace_back(static_cast<const char*>(buffer), length);
    }
    // Cannot fail, and gives back the reference from createBlob. The caller must not release the
    // blob again afterwards.
    void cancel(CheckStatusWrapper*) override {
        cancelled = true;
        release();
    }
    // A refused close returns before release, so the caller still holds its reference and has to
    // give it back by cancel or release.
    void close(CheckStatusWrapper* status) override {
        if (failClose) {
            Fail(status, "fake: close refused");
            return;
        }
        closed = true;
        release();
    }
    int seek(CheckStatusWrapper*, int, int) override { return 0; }

    // Lets a test compare the whole content without depending on where the writer split it.
    std::string Joined() const {
        std::string s;
        for (const std::string& p : segments) s += p;
        return s;
    }

    std::vector<std::string> segments;
    int failPutAt = -1;  // index of the segment to refuse, or -1
    bool failClose = false;
    bool closed = false, cancelled = false;
};

// Only createBlob has an effect. The other calls do nothing or return null or 0, without setting
// an error.
class Attachment final
    : public Counted<Attachment, Firebird::IAttachmentImpl<Attachment, CheckStatusWrapper>> {
public:
    void getInfo(CheckStatusWrapper*, unsigned, const unsigned char*, unsigned,
                 unsigned char*) override {}
    Firebird::ITransaction* startTransaction(CheckStatusWrapper*, unsigned,
                                             const unsigned char*) override {
        return nullptr;
    }
    Firebird::ITransaction* reconnectTransaction(CheckStatusWrapper*, unsigned,
                                                 const unsigned char*) override {
        return nullptr;
    }
    Firebird::IRequest* compileRequest(CheckStatusWrapper*, unsigned, const unsigned char*) override {
        return nullptr;
    }
    void transactRequest(CheckStatusWrapper*, Firebird::ITransaction*, unsigned,
                         const unsigned char*, unsigned, const unsigned char*, unsigned,
                         unsigned char*) override {}
    // The same blob member is handed out each time, so segments and flags from an earlier call
    // remain until the test resets them. The id is written only on success.
    Firebird::IBlob* createBlob(CheckStatusWrapper* status, Firebird::ITransaction* tra,
                                ISC_QUAD* id, unsigned bpbLength,
                                const unsigned char* bpb) override {
        // Raised before failCreate is looked at, so refused attempts count as well.
        ++created;
        // A bare pointer for the test to compare; no reference is taken.
        transaction = tra;
        lastBpb.assign(bpb, bpb + bpbLength);
        if (failCreate) {
            Fail(status, "fake: no blob");
            return nullptr;
        }
        id->gds_quad_high = 0x1234;
        // The low half follows the attempt count, so the first blob has low half 1 and a test can
        // tell which call filled an id.
        id->gds_quad_low = static_cast<ISC_ULONG>(created);
        // This reference belongs to the caller and goes back through a successful close, through
        // cancel, or through release.
        blob.addRef();
        return &blob;
    }
    Firebird::IBlob* openBlob(CheckStatusWrapper*, Firebird::ITransaction*, ISC_QUAD*, unsigned,
                              const unsigned char*) override {
        return nullptr;
    }
    int getSlice(CheckStatusWrapper*, Firebird::ITransaction*, ISC_QUAD*, unsigned,
                 const unsigned char*, unsigned, const unsigned char*, int,
                 unsigned char*) override {
        return 0;
    }
    void putSlice(CheckStatusWrapper*, Firebird::ITransaction*, ISC_QUAD*, unsigned,
                  const unsigned char*, unsigned, const unsigned char*, int,
                  unsigned char*) override {}
    void executeDyn(CheckStatusWrapper*, Firebird::ITransaction*, unsigned,
                    const unsigned char*) override {}
    Firebird::IStatement* prepare(CheckStatusWrapper*, Firebird::ITransaction*, unsigned,
                                  const char*, unsigned, unsigned) override {
        return nullptr;
    }
    Firebird::ITransaction* execute(CheckStatusWrapper*, Firebird::ITransaction*, unsigned,
                                    const char*, unsigned, Firebird::IMessageMetadata*, void*,
                                    Firebird::IMessageMetadata*, void*) override {
        return nullptr;
    }
    Firebird::IResultSet* openCursor(CheckStatusWrapper*, Firebird::ITransaction*, unsigned,
                                     const char*, unsigned, Firebird::IMessageMetadata*, void*,
                                     Firebird::IMessageMetadata*, const char*, unsigned) override {
        return nullptr;
    }
    Firebird::IEvents* queEvents(CheckStatusWrapper*, Firebird::IEventCallback*, unsigned,
                                 const unsigned char*) override {
        return nullptr;
    }
    void cancelOperation(CheckStatusWrapper*, int) override {}
    void ping(CheckStatusWrapper*) override {}
    void detach(CheckStatusWrapper*) override {}
    void dropDatabase(CheckStatusWrapper*) override {}

    Blob blob;
    bool failCreate = false;
    int created = 0;
    Firebird::ITransaction* transaction = nullptr;
    std::vector<unsigned char> lastBpb;
};

class Context final : public Firebird::IExternalContextImpl<Context, CheckStatusWrapper> {
public:
    // A master is not reference-counted, so nothing is added here, whereas getAttachment and
    // getTransaction each add a reference that the caller must release.
    Firebird::IMaster* getMaster() override { return &master; }
    Firebird::IExternalEngine* getEngine(CheckStatusWrapper*) override { return nullptr; }
    Firebird::IAttachment* getAttachment(CheckStatusWrapper*) override {
        attachment.addRef();
        return &attachment;
    }
    Firebird::ITransaction* getTransaction(CheckStatusWrapper*) override {
        transaction.addRef();
        return &transaction;
    }
    const char* getUserName() override { return "SYSDBA"; }
    const char* getDatabaseName() override { return "fake.fdb"; }
    const char* getClientCharSet() override { return "UTF8"; }
    int obtainInfoCode() override { return 0; }
    void* getInfo(int) override { return nullptr; }
    void* setInfo(int, void*) override { return nullptr; }

    // Separate from UdrPlugin::master, so statuses obtained through a context are counted apart
    // from those obtained at registration.
    Master master;
    Attachment attachment;
    Transaction transaction;
};

}  // namespace fake

#endif  // TAVUDF_TEST_FAKE_HOST_H
