// tavUDR - the tavUDF functions as UDR routines (Firebird 3.0 and later).
//
// The server's UDR engine loads libtavUDR.so from the directory in the
// `path` of UDR_config in plugins.conf (by default plugins/udr), calls
// firebird_udr_plugin once and gets four function factories, one per entry
// name:
//
//   EXTERNAL NAME 'tavUDR!Power'    x^y with Power's descriptor rules.  Each
//       argument may be declared SMALLINT, INTEGER, BIGINT, NUMERIC or DECIMAL
//       (any scale), FLOAT or DOUBLE PRECISION, and the result FLOAT or
//       DOUBLE PRECISION.  The routine reads the declared types and scales
//       from the message metadata and hands Power the descriptors the server
//       would have built for the legacy function, so a routine declared
//       (a NUMERIC(9,2), b INTEGER) computes exactly what the legacy function
//       does for such arguments.  NULL gives NULL; a NaN or infinite result
//       raises an arithmetic error naming the routine and its operands.
//   EXTERNAL NAME 'tavUDR!FDOM'     TIMESTAMP -> TIMESTAMP; NULL gives NULL.
//   EXTERNAL NAME 'tavUDR!Limpa'    CHAR or VARCHAR -> VARCHAR, the ASCII
//       letters and digits of the argument's bytes; NULL gives NULL.  A result
//       longer than the declared result raises a string truncation error.
//   EXTERNAL NAME 'tavUDR!StrBlob'  VARCHAR -> BLOB, a blob of the
//       declared sub-type and character set holding the argument (every
//       byte; converted by the server where the declared character sets
//       differ), created through the attachment; NULL gives NULL.
//
// A declaration the routine cannot serve (a wrong number of arguments or a
// type it does not read) is refused when it is declared and whenever the
// server loads the routine, with an error naming the routine and the
// argument.
//
// Errors leave a routine only as the server's status: the routines use
// ThrowStatusWrapper, and the interface dispatchers of the server's headers
// catch every exception at the routine boundary and store it in the status
// the engine passed.  The function code itself never throws.
//
// State: a routine object holds the message layout of its declaration, fixed
// when it is created; execute() changes nothing in it, so the engine may call
// it from several threads at once.  Nothing on the per-row path allocates.
// The module's only mutable data is the unload handshake with the UDR engine
// (firebird_udr_plugin below).
//
// Exports: firebird_udr_plugin only (tavUDR.map).
#include <firebird/Interface.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "udr_core.h"

#include "udr_unload.h"

using namespace Firebird;
using tavudr::UnloadDetector;

namespace {

typedef ThrowStatusWrapper Status;

// ---------------------------------------------------------------------------
// Errors

// Stores the status vector and throws it as the server's exception; the
// dispatcher of the calling interface method turns it back into the status.
[[noreturn]] void Raise(Status* status, const ISC_STATUS* vector) {
    throw FbException(status, vector);
}

[[noreturn]] void RaiseText(Status* status, const char* text) {
    const ISC_STATUS vector[] = {isc_arg_gds, isc_random, isc_arg_string,
                                 reinterpret_cast<ISC_STATUS>(text), isc_arg_end};
    Raise(status, vector);
}

[[noreturn]] void RaiseArithmetic(Status* status, const char* text) {
    const ISC_STATUS vector[] = {isc_arg_gds,    isc_arith_except, isc_arg_gds, isc_random,
                                 isc_arg_string, reinterpret_cast<ISC_STATUS>(text), isc_arg_end};
    Raise(status, vector);
}

[[noreturn]] void RaiseTruncation(Status* status, const char* text) {
    const ISC_STATUS vector[] = {isc_arg_gds,    isc_arith_except, isc_arg_gds,
                                 isc_string_truncation, isc_arg_gds, isc_random,
                                 isc_arg_string, reinterpret_cast<ISC_STATUS>(text), isc_arg_end};
    Raise(status, vector);
}

// ---------------------------------------------------------------------------
// Interfaces and messages

// Releases a reference-counted interface at the end of a scope.
template <typename T>
class Released {
public:
    explicit Released(T* p) noexcept : p_(p) {}
    ~Released() {
        if (p_) p_->release();
    }
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;
    T* operator->() const noexcept { return p_; }
    T* get() const noexcept { return p_; }

private:
    T* p_;
};

// One item of a message, as its metadata describes it.
struct Field {
    unsigned type;        // SQL_* without the nullable bit
    int subType;
    int scale;
    unsigned length;      // bytes of the value (for VARCHAR, without the length word)
    unsigned charSet;
    unsigned offset;
    unsigned nullOffset;  // of the ISC_SHORT null indicator
};

Field ReadField(Status* status, IMessageMetadata* meta, unsigned index) {
    Field f;
    f.type = meta->getType(status, index) & ~1u;
    f.subType = meta->getSubType(status, index);
    f.scale = meta->getScale(status, index);
    f.length = meta->getLength(status, index);
    f.charSet = meta->getCharSet(status, index);
    f.offset = meta->getOffset(status, index);
    f.nullOffset = meta->getNullOffset(status, index);
    return f;
}

inline bool IsNull(const unsigned char* message, const Field& f) noexcept {
    ISC_SHORT indicator;
    std::memcpy(&indicator, message + f.nullOffset, sizeof indicator);
    return indicator != 0;
}

inline void SetNull(unsigned char* message, const Field& f, bool null) noexcept {
    const ISC_SHORT indicator = null ? -1 : 0;
    std::memcpy(message + f.nullOffset, &indicator, sizeof indicator);
}

const char* TypeName(unsigned type) noexcept {
    switch (type) {
        case SQL_TEXT: return "CHAR";
        case SQL_VARYING: return "VARCHAR";
        case SQL_SHORT: return "SMALLINT";
        case SQL_LONG: return "INTEGER";
        case SQL_INT64: return "BIGINT";
        case SQL_FLOAT: return "FLOAT";
        case SQL_DOUBLE: return "DOUBLE PRECISION";
        case SQL_D_FLOAT: return "D_FLOAT";
        case SQL_TIMESTAMP: return "TIMESTAMP";
        case SQL_TYPE_DATE: return "DATE";
        case SQL_TYPE_TIME: return "TIME";
        case SQL_BLOB: return "BLOB";
        case SQL_ARRAY: return "ARRAY";
        case SQL_QUAD: return "QUAD";
        case SQL_BOOLEAN: return "BOOLEAN";
        default: return nullptr;
    }
}

// "VARCHAR", or "SQL type 32752" for a type this server version's headers
// do not name (such as the types newer servers added).
void DescribeType(unsigned type, char* out, std::size_t size) noexcept {
    if (const char* name = TypeName(type)) std::snprintf(out, size, "%s", name);
    else std::snprintf(out, size, "SQL type %u", type);
}

// ---------------------------------------------------------------------------
// What every routine shares: its SQL name for messages and the check of its
// declaration.

class Signature {
public:
    Signature(Status* status, IRoutineMetadata* metadata) {
        const char* package = metadata->getPackage(status);
        const char* name = metadata->getName(status);
        if (package && *package)
            std::snprintf(name_, sizeof name_, "%s.%s", package, name ? name : "");
        else
            std::snprintf(name_, sizeof name_, "%s", name ? name : "");
    }

    const char* Name() const noexcept { return name_; }

    // Raises "NAME: <text>" for a declaration the routine cannot serve.
    [[noreturn]] void Refuse(Status* status, const char* text) const {
        char message[sizeof name_ + 256];
        std::snprintf(message, sizeof message, "%s: %s", name_, text);
        RaiseText(status, message);
    }

    void ExpectCounts(Status* status, IMessageMetadata* in, IMessageMetadata* out,
                      unsigned inCount, const char* signature) const {
        if (in->getCount(status) != inCount || out->getCount(status) != 1) {
            char text[256];
            std::snprintf(text, sizeof text, "the routine is declared as %s", signature);
            Refuse(status, text);
        }
    }

    // Refuses field `what` (e.g. "argument 1") unless its type is one of the
    // `count` types in `accepted`, described to the user as `expected`.
    void ExpectType(Status* status, const Field& f, const char* what, const unsigned* accepted,
                    std::size_t count, const char* expected) const {
        for (std::size_t i = 0; i < count; ++i)
            if (f.type == accepted[i]) return;
        char type[32], text[256];
        DescribeType(f.type, type, sizeof type);
        std::snprintf(text, sizeof text, "%s is declared %s; it must be %s", what, type, expected);
        Refuse(status, text);
    }

private:
    char name_[256];
};

// Base of the routines: the pieces of IExternalFunction they all answer the
// same way.
template <typename Self>
class Routine : public IExternalFunctionImpl<Self, Status> {
public:
    void dispose() override { delete static_cast<Self*>(this); }

    // The routine takes its strings in their declared character sets.
    void getCharSet(Status*, IExternalContext*, char*, unsigned) override {}
};

// ---------------------------------------------------------------------------
// Power

constexpr unsigned kNumericTypes[] = {SQL_SHORT, SQL_LONG, SQL_INT64, SQL_FLOAT, SQL_DOUBLE};
constexpr unsigned kFloatTypes[] = {SQL_FLOAT, SQL_DOUBLE};
constexpr const char* kNumericNames =
    "SMALLINT, INTEGER, BIGINT, NUMERIC, DECIMAL, FLOAT or DOUBLE PRECISION";

tav::udr::NumKind KindOf(unsigned type) noexcept {
    switch (type) {
        case SQL_SHORT: return tav::udr::NumKind::Short;
        case SQL_LONG: return tav::udr::NumKind::Long;
        case SQL_INT64: return tav::udr::NumKind::Int64;
        case SQL_FLOAT: return tav::udr::NumKind::Float;
        default: return tav::udr::NumKind::Double;  // SQL_DOUBLE; others refused before
    }
}

// A numeric message item: where it is and how Power reads it.
struct NumericField {
    Field field;
    tav::udr::NumKind kind;

    tav::udr::Number At(unsigned char* message) const noexcept {
        return {kind, static_cast<std::int8_t>(field.scale), message + field.offset};
    }
};

class PowerRoutine final : public Routine<PowerRoutine> {
public:
    PowerRoutine(Status* status, IExternalContext*, IRoutineMetadata* metadata)
        : sig_(status, metadata) {
        Released<IMessageMetadata> in(metadata->getInputMetadata(status));
        Released<IMessageMetadata> out(metadata->getOutputMetadata(status));
        sig_.ExpectCounts(status, in.get(), out.get(), 2,
                           "(base numeric, exponent numeric) RETURNS DOUBLE PRECISION or FLOAT");
        base_ = Numeric(status, in.get(), 0, "argument 1 (the base)", kNumericTypes,
                        std::size(kNumericTypes), kNumericNames);
        exponent_ = Numeric(status, in.get(), 1, "argument 2 (the exponent)", kNumericTypes,
                            std::size(kNumericTypes), kNumericNames);
        result_ = Numeric(status, out.get(), 0, "the result", kFloatTypes,
                          std::size(kFloatTypes), "DOUBLE PRECISION or FLOAT");
    }

    void execute(Status* status, IExternalContext*, void* inMsg, void* outMsg) override {
        auto* in = static_cast<unsigned char*>(inMsg);
        auto* out = static_cast<unsigned char*>(outMsg);
        if (IsNull(in, base_.field) || IsNull(in, exponent_.field)) {
            SetNull(out, result_.field, true);
            return;
        }
        const tav::udr::Number base = base_.At(in), exponent = exponent_.At(in);
        switch (tav::udr::PowerInto(base, exponent, result_.At(out))) {
            case tav::udr::PowerOutcome::Finite:
                SetNull(out, result_.field, false);
                return;
            case tav::udr::PowerOutcome::Null:
                SetNull(out, result_.field, true);
                return;
            case tav::udr::PowerOutcome::NotFinite:
                RaiseNotFinite(status, base, exponent);
        }
    }

private:
    NumericField Numeric(Status* status, IMessageMetadata* meta, unsigned index, const char* what,
                         const unsigned* accepted, std::size_t count, const char* expected) const {
        NumericField n;
        n.field = ReadField(status, meta, index);
        sig_.ExpectType(status, n.field, what, accepted, count, expected);
        n.kind = KindOf(n.field.type);
        if (n.field.length != tav::udr::SizeOf(n.kind))
            sig_.Refuse(status, "the message length of a numeric item is not its type's size");
        return n;
    }

    [[noreturn]] void RaiseNotFinite(Status* status, const tav::udr::Number& base,
                                     const tav::udr::Number& exponent) const {
        // What the result is in double precision tells NaN, infinity and a
        // value too large for a FLOAT result apart.
        double wide = 0;
        const tav::udr::Number asDouble{tav::udr::NumKind::Double, 0,
                                        reinterpret_cast<unsigned char*>(&wide)};
        tav::udr::PowerInto(base, exponent, asDouble);
        const char* what = wide != wide ? "is not a number (NaN)"
                           : (wide > 1e308 || wide < -1e308) ? "is infinite"
                                                             : "is out of the range of FLOAT";
        char text[384];
        std::snprintf(text, sizeof text, "%s: %.15g raised to the power %.15g %s", sig_.Name(),
                      tav::udr::ValueOf(base), tav::udr::ValueOf(exponent), what);
        RaiseArithmetic(status, text);
    }

    Signature sig_;
    NumericField base_{}, exponent_{}, result_{};
};

// ---------------------------------------------------------------------------
// FDOM

class FdomRoutine final : public Routine<FdomRoutine> {
public:
    FdomRoutine(Status* status, IExternalContext*, IRoutineMetadata* metadata)
        : sig_(status, metadata) {
        Released<IMessageMetadata> in(metadata->getInputMetadata(status));
        Released<IMessageMetadata> out(metadata->getOutputMetadata(status));
        sig_.ExpectCounts(status, in.get(), out.get(), 1, "(TIMESTAMP) RETURNS TIMESTAMP");
        static constexpr unsigned kTimestamp[] = {SQL_TIMESTAMP};
        in_ = ReadField(status, in.get(), 0);
        sig_.ExpectType(status, in_, "the argument", kTimestamp, 1, "TIMESTAMP");
        out_ = ReadField(status, out.get(), 0);
        sig_.ExpectType(status, out_, "the result", kTimestamp, 1, "TIMESTAMP");
    }

    void execute(Status*, IExternalContext*, void* inMsg, void* outMsg) override {
        const auto* in = static_cast<const unsigned char*>(inMsg);
        auto* out = static_cast<unsigned char*>(outMsg);
        if (IsNull(in, in_)) {
            SetNull(out, out_, true);
            return;
        }
        tav::udr::FirstDayOfMonth(in + in_.offset, out + out_.offset);
        SetNull(out, out_, false);
    }

private:
    Signature sig_;
    Field in_{}, out_{};
};

// ---------------------------------------------------------------------------
// Text arguments of Limpa and StrBlob

constexpr unsigned kTextTypes[] = {SQL_VARYING, SQL_TEXT};

// The bytes of a CHAR or VARCHAR item of a message.
inline void TextAt(const unsigned char* message, const Field& f, const unsigned char*& bytes,
                   std::size_t& length) noexcept {
    if (f.type == SQL_VARYING) {
        ISC_USHORT n;
        std::memcpy(&n, message + f.offset, sizeof n);
        bytes = message + f.offset + sizeof n;
        length = n <= f.length ? n : f.length;
    } else {
        bytes = message + f.offset;
        length = f.length;
    }
}

// ---------------------------------------------------------------------------
// Limpa

class LimpaRoutine final : public Routine<LimpaRoutine> {
public:
    LimpaRoutine(Status* status, IExternalContext*, IRoutineMetadata* metadata)
        : sig_(status, metadata) {
        Released<IMessageMetadata> in(metadata->getInputMetadata(status));
        Released<IMessageMetadata> out(metadata->getOutputMetadata(status));
        sig_.ExpectCounts(status, in.get(), out.get(), 1, "(VARCHAR) RETURNS VARCHAR");
        in_ = ReadField(status, in.get(), 0);
        sig_.ExpectType(status, in_, "the argument", kTextTypes, std::size(kTextTypes),
                         "VARCHAR or CHAR");
        static constexpr unsigned kVarying[] = {SQL_VARYING};
        out_ = ReadField(status, out.get(), 0);
        sig_.ExpectType(status, out_, "the result", kVarying, 1, "VARCHAR");
    }

    void execute(Status* status, IExternalContext*, void* inMsg, void* outMsg) override {
        const auto* in = static_cast<const unsigned char*>(inMsg);
        auto* out = static_cast<unsigned char*>(outMsg);
        if (IsNull(in, in_)) {
            SetNull(out, out_, true);
            return;
        }
        const unsigned char* text;
        std::size_t length;
        TextAt(in, in_, text, length);
        unsigned char* result = out + out_.offset + sizeof(ISC_USHORT);
        const std::size_t kept = tav::udr::KeepLettersAndDigits(text, length, result, out_.length);
        if (kept == tav::udr::kNoRoom) {
            char message[384];
            std::snprintf(message, sizeof message,
                          "%s: the letters and digits do not fit the declared result of %u bytes",
                          sig_.Name(), out_.length);
            RaiseTruncation(status, message);
        }
        const auto n = static_cast<ISC_USHORT>(kept);
        std::memcpy(out + out_.offset, &n, sizeof n);
        SetNull(out, out_, false);
    }

private:
    Signature sig_;
    Field in_{}, out_{};
};

// ---------------------------------------------------------------------------
// StrBlob

// Where the segments of StrBlob go: the blob being created, and the first
// error the server reported for it.
struct BlobWriter {
    IBlob* blob;
    CheckStatusWrapper status;
    bool failed;
};

// The blob_put_segment of the record handed to StrBlob.  It must not throw:
// the server's answer is kept in the writer's status, and once a segment has
// failed the rest are skipped.
void PutSegment(void* handle, const unsigned char* bytes, unsigned short length) {
    auto* writer = static_cast<BlobWriter*>(handle);
    if (writer->failed) return;
    writer->blob->putSegment(&writer->status, length, bytes);
    if (writer->status.getState() & IStatus::STATE_ERRORS) writer->failed = true;
}

// Cancels a blob that was not closed, keeping whatever error is under way.
class OpenBlob {
public:
    OpenBlob(IMaster* master, IBlob* blob) noexcept : master_(master), blob_(blob) {}
    ~OpenBlob() {
        if (!blob_) return;
        IStatus* own = master_->getStatus();
        CheckStatusWrapper status(own);
        blob_->cancel(&status);  // releases the interface when it succeeds
        if (status.getState() & IStatus::STATE_ERRORS) blob_->release();
        own->dispose();
    }
    OpenBlob(const OpenBlob&) = delete;
    OpenBlob& operator=(const OpenBlob&) = delete;

    IBlob* get() const noexcept { return blob_; }
    void Close(Status* status) {
        blob_->close(status);  // releases the interface when it succeeds
        blob_ = nullptr;
    }

private:
    IMaster* master_;
    IBlob* blob_;
};

class StrBlobRoutine final : public Routine<StrBlobRoutine> {
public:
    StrBlobRoutine(Status* status, IExternalContext*, IRoutineMetadata* metadata)
        : sig_(status, metadata) {
        Released<IMessageMetadata> in(metadata->getInputMetadata(status));
        Released<IMessageMetadata> out(metadata->getOutputMetadata(status));
        sig_.ExpectCounts(status, in.get(), out.get(), 1, "(VARCHAR) RETURNS BLOB");
        // Not CHAR: its message holds the text padded to its length in bytes,
        // which in a multi-byte character set is more characters than declared.
        static constexpr unsigned kVarying[] = {SQL_VARYING};
        in_ = ReadField(status, in.get(), 0);
        sig_.ExpectType(status, in_, "the argument", kVarying, 1, "VARCHAR");
        static constexpr unsigned kBlob[] = {SQL_BLOB};
        out_ = ReadField(status, out.get(), 0);
        sig_.ExpectType(status, out_, "the result", kBlob, 1, "BLOB");
        if (out_.subType < 0 || out_.subType > 255 || out_.charSet > 255)
            sig_.Refuse(status, "the result's sub-type or character set is out of range");
        // The blob is created as the declared sub-type and character set; the
        // bytes written are in the argument's character set, and where the
        // two differ the server converts them as they are written.
        const auto subType = static_cast<unsigned char>(out_.subType);
        const auto charSet = static_cast<unsigned char>(out_.charSet);
        const auto source = static_cast<unsigned char>(in_.charSet);
        const unsigned char bpb[] = {isc_bpb_version1,
                                     isc_bpb_source_type, 1, subType,
                                     isc_bpb_target_type, 1, subType,
                                     isc_bpb_source_interp, 1, source,
                                     isc_bpb_target_interp, 1, charSet};
        static_assert(sizeof bpb == sizeof bpb_);
        std::memcpy(bpb_, bpb, sizeof bpb);
    }

    void execute(Status* status, IExternalContext* context, void* inMsg, void* outMsg) override {
        const auto* in = static_cast<const unsigned char*>(inMsg);
        auto* out = static_cast<unsigned char*>(outMsg);
        if (IsNull(in, in_)) {
            SetNull(out, out_, true);
            return;
        }
        const unsigned char* text;
        std::size_t length;
        TextAt(in, in_, text, length);

        Released<IAttachment> attachment(context->getAttachment(status));
        Released<ITransaction> transaction(context->getTransaction(status));
        ISC_QUAD id{};
        OpenBlob blob(context->getMaster(),
                      attachment->createBlob(status, transaction.get(), &id, sizeof bpb_, bpb_));
        BlobWriter writer{blob.get(), CheckStatusWrapper(status), false};
        tav::udr::WriteBlobText(text, length, &writer, PutSegment);
        if (writer.failed) Status::checkException(status);  // the server's own error
        blob.Close(status);

        std::memcpy(out + out_.offset, &id, sizeof id);
        SetNull(out, out_, false);
    }

private:
    Signature sig_;
    Field in_{}, out_{};
    unsigned char bpb_[13]{};
};

// ---------------------------------------------------------------------------
// Factories: one per entry name, statically allocated, stateless.

template <typename R>
class Factory final : public IUdrFunctionFactoryImpl<Factory<R>, Status> {
public:
    void dispose() override {}  // static: nothing to free

    // Called when the routine is declared (CREATE FUNCTION) and whenever the
    // server loads it.  Reading the declaration here, as a routine object
    // would, refuses a declaration the routine cannot serve at that point,
    // before any statement runs.  The messages stay as declared.
    void setup(Status* status, IExternalContext* context, IRoutineMetadata* metadata,
               IMetadataBuilder*, IMetadataBuilder*) override {
        const R check(status, context, metadata);
    }

    IExternalFunction* newItem(Status* status, IExternalContext* context,
                               IRoutineMetadata* metadata) override {
        return new R(status, context, metadata);
    }
};

Factory<PowerRoutine> powerFactory;
Factory<FdomRoutine> fdomFactory;
Factory<LimpaRoutine> limpaFactory;
Factory<StrBlobRoutine> strBlobFactory;


}  // namespace

extern "C" FB_DLL_EXPORT FB_BOOLEAN* FB_UDR_PLUGIN_ENTRY_POINT(IStatus* status,
                                                              FB_BOOLEAN* theirUnloadFlag,
                                                              IUdrPlugin* udrPlugin) noexcept {
    CheckStatusWrapper wrapper(status);
    struct Entry {
        const char* name;
        IUdrFunctionFactory* factory;
    };
    const Entry entries[] = {{"Power", &powerFactory},
                             {"FDOM", &fdomFactory},
                             {"Limpa", &limpaFactory},
                             {"StrBlob", &strBlobFactory}};
    for (const Entry& e : entries) {
        udrPlugin->registerFunction(&wrapper, e.name, e.factory);
        if (wrapper.getState() & IStatus::STATE_ERRORS) break;
    }
    static UnloadDetector unloadDetector(theirUnloadFlag);
    return unloadDetector.Mine();
}
