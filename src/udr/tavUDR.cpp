// tavUDR - the tavUDF functions as UDR routines (Firebird 3.0 and later).
//
// The server's UDR engine loads libtavUDR.so from the directory in the
// `path` of UDR_config in plugins.conf (by default plugins/udr), calls
// firebird_udr_plugin once and gets one function factory per entry name:
//
//   EXTERNAL NAME 'tavUDR!Power'    x^y as the legacy Power computes it.
//       Each argument may be declared with any numeric type the legacy
//       Power reads (tavUDF.cpp; the types of myfuncs/numeric_types.h, each
//       mapped here from its message type code once, kMessageNumbers), the
//       result FLOAT or DOUBLE PRECISION.  The routine reads the declared
//       types and scales from the message metadata and each value as the
//       legacy function reads the same value from its descriptor
//       (tav::NumberToDouble), so a routine declared (a NUMERIC(9,2),
//       b INTEGER) computes exactly what the legacy function does for such
//       arguments (tav::Power).
//   EXTERNAL NAME 'tavUDR!FDOM'     TIMESTAMP -> TIMESTAMP, the legacy FDOM's
//       result (tav::FirstOfMonth).
//   EXTERNAL NAME 'tavUDR!Limpa'    CHAR or VARCHAR -> VARCHAR, the ASCII
//       letters and digits of the argument's bytes (tav::KeepAlnum).  Nothing
//       is written past the declared result.
//   EXTERNAL NAME 'tavUDR!StrBlob'  VARCHAR -> BLOB, a blob of the
//       declared sub-type and character set holding the argument (every
//       byte, in 65,535-byte segments: one for any VARCHAR), created through
//       the attachment.
//   EXTERNAL NAME 'tavUDR!Version'  () -> VARCHAR, "tavUDR <version>": the
//       version of the module file that the server has loaded.
//
// Where the routines differ from the legacy functions (the one statement of
// it):
//   - NULL gives NULL for every routine; the legacy LIMPA(NULL) is '' and
//     the legacy STRBLOB(NULL) an empty blob.
//   - The argument is the whole value: a NUL byte is one more byte (LIMPA
//     keeps what follows it, STRBLOB writes it), where the legacy CSTRING
//     ends at the first NUL.
//   - The argument types are fixed by the declaration and the server
//     converts to them before the call: a text argument of Power is
//     converted (or refused by the server) rather than giving NULL, and a
//     value converted to DOUBLE PRECISION by the server in one step may
//     differ in the last bit from the legacy reading of its NUMERIC; a
//     routine declared with the column's own type gives the legacy result.
//   - A result of Power that is not finite (NaN, an infinity, or beyond the
//     range of a FLOAT result) raises an arithmetic error (SQLSTATE 22000)
//     naming the routine and its operands; the legacy function returns it
//     to the server, which refuses a DOUBLE PRECISION one, and gives NULL
//     for a FLOAT one.
//   - A Limpa result longer than the declared result raises the server's
//     string truncation error.
//   - StrBlob's blob has the declared sub-type and character set (a text
//     blob as the install script declares it; the server converts where the
//     argument's character set differs); the legacy blob is binary.
//
// A declaration the routine cannot serve (a wrong number of arguments or a
// type it does not read) is refused when it is declared and whenever the
// server loads the routine, with an error naming the routine, the argument
// and its type as SQL spells it (also the types of Firebird 4.0 and later,
// such as TIMESTAMP WITH TIME ZONE).
//
// Errors leave a routine only as the server's status (udr_plumbing.h).  The
// value-level core (myfuncs/myfuncs.h, shared with the legacy module) never
// throws.
//
// State: a routine object holds the message layout of its declaration, fixed
// when it is created; execute() changes nothing in it, so the engine may call
// it from several threads at once.  Nothing on the per-row path allocates.
// The module's only mutable data is the unload handshake with the UDR engine
// (RegisterModule, udr_plumbing.h) and Limpa's record of the processor's
// features, written by the first call (the same value by any thread;
// keep_alnum.cpp).
//
// Exports: firebird_udr_plugin only (src/exports.cmake).
#include <firebird/Interface.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "myfuncs.h"
#include "tav_version.h"
#include "udr_plumbing.h"

using namespace Firebird;

// The module's name and version, for `strings libtavUDR.so`; kept by the linker
// (retain) though no code reads it.  The Windows DLL has its version
// resource instead.
#if defined(__ELF__)
[[gnu::used, gnu::retain]] static const char kModuleVersion[] = "tavUDR " TAV_VERSION;
#endif

namespace tav {
namespace {

// ---------------------------------------------------------------------------
// The message type codes of the numeric types: the UDR module's one mapping
// onto the table of numeric_types.h.

struct MessageNumber {
    unsigned sqlType;
    NumericType type;
};
constexpr MessageNumber kMessageNumbers[] = {
    {SQL_SHORT, NumericType::Smallint},      {SQL_LONG, NumericType::Integer},
    {SQL_INT64, NumericType::Bigint},        {SQL_INT128, NumericType::Int128},
    {SQL_FLOAT, NumericType::Float},         {SQL_DOUBLE, NumericType::DoublePrecision},
    {SQL_DEC16, NumericType::Decfloat16},    {SQL_DEC34, NumericType::Decfloat34},
};

// The row of a message type code, or null for a type that is not numeric.
constexpr const NumericTypeRow* NumericRowOf(unsigned sqlType) noexcept {
    for (const MessageNumber& m : kMessageNumbers)
        if (m.sqlType == sqlType) return &RowOf(m.type);
    return nullptr;
}

// The message type codes of kMessageNumbers, for Signature::Expect.
struct MessageNumberCodes {
    unsigned codes[sizeof kMessageNumbers / sizeof kMessageNumbers[0]];
};
constexpr MessageNumberCodes NumericCodes() noexcept {
    MessageNumberCodes c{};
    for (std::size_t i = 0; i < sizeof kMessageNumbers / sizeof kMessageNumbers[0]; ++i)
        c.codes[i] = kMessageNumbers[i].sqlType;
    return c;
}
constexpr MessageNumberCodes kNumericCodes = NumericCodes();

// The numeric types as a refusal lists them: "SMALLINT, INTEGER, BIGINT,
// INT128, NUMERIC, DECIMAL, FLOAT, DOUBLE PRECISION or DECFLOAT" (each name
// without its precision, once; NUMERIC and DECIMAL after the scaled types).
// Made by the compiler from kMessageNumbers and the table's names.
struct TypeListText {
    char text[128];
};
constexpr TypeListText NumericTypeList() noexcept {
    constexpr std::size_t kCount = sizeof kMessageNumbers / sizeof kMessageNumbers[0];
    const char* names[kCount + 2]{};
    std::size_t lengths[kCount + 2]{};
    std::size_t n = 0;
    bool scaled = false;
    const auto scaledSpellings = [&] {
        names[n] = "NUMERIC";
        lengths[n++] = 7;
        names[n] = "DECIMAL";
        lengths[n++] = 7;
    };
    const auto sameName = [](const char* a, const char* b, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i)
            if (a[i] != b[i]) return false;
        return true;
    };
    for (const MessageNumber& m : kMessageNumbers) {
        const NumericTypeRow& row = RowOf(m.type);
        if (scaled && row.digits == 0) scaledSpellings();  // after the last scaled type
        scaled = row.digits != 0;
        std::size_t length = 0;
        while (row.sqlName[length] != '\0' && row.sqlName[length] != '(') ++length;
        if (n > 0 && lengths[n - 1] == length && sameName(names[n - 1], row.sqlName, length))
            continue;
        names[n] = row.sqlName;
        lengths[n++] = length;
    }
    if (scaled) scaledSpellings();
    TypeListText out{};
    std::size_t used = 0;
    const auto append = [&](const char* text, std::size_t length) {
        for (std::size_t i = 0; i < length && used + 1 < sizeof out.text; ++i)
            out.text[used++] = text[i];
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && i + 1 == n) append(" or ", 4);
        else if (i > 0) append(", ", 2);
        append(names[i], lengths[i]);
    }
    return out;
}
constexpr TypeListText kNumericTypeList = NumericTypeList();
static_assert(kNumericTypeList.text[sizeof kNumericTypeList.text - 2] == '\0',
              "the list of numeric types fits its text");

// ---------------------------------------------------------------------------
// Declared types, for messages

const char* TypeName(unsigned type) noexcept {
    if (const NumericTypeRow* row = NumericRowOf(type)) return row->sqlName;
    switch (type) {
        case SQL_TEXT: return "CHAR";
        case SQL_VARYING: return "VARCHAR";
        case SQL_D_FLOAT: return "D_FLOAT";
        case SQL_TIMESTAMP: return "TIMESTAMP";
        case SQL_TYPE_DATE: return "DATE";
        case SQL_TYPE_TIME: return "TIME";
        case SQL_BLOB: return "BLOB";
        case SQL_ARRAY: return "ARRAY";
        case SQL_QUAD: return "QUAD";
        case SQL_BOOLEAN: return "BOOLEAN";
        case SQL_TIMESTAMP_TZ:
        case SQL_TIMESTAMP_TZ_EX: return "TIMESTAMP WITH TIME ZONE";
        case SQL_TIME_TZ:
        case SQL_TIME_TZ_EX: return "TIME WITH TIME ZONE";
        default: return nullptr;
    }
}

// The declared type of an item as SQL spells it: "VARCHAR", "NUMERIC(18,4)"
// (an integer with a scale or marked NUMERIC or DECIMAL; the metadata does
// not carry the precision, so the largest that the item's storage holds is
// named), or "SQL type 32752" for a type this server version's headers do
// not name (such as the types newer servers added).
void DescribeType(const Field& f, char* out, std::size_t size) noexcept {
    const NumericTypeRow* row = NumericRowOf(f.type);
    if (row && row->digits != 0 && (f.scale != 0 || f.subType == 1 || f.subType == 2)) {
        std::snprintf(out, size, "%s(%d,%d)", f.subType == 2 ? "DECIMAL" : "NUMERIC", row->digits,
                      -f.scale);
    } else if (const char* name = TypeName(f.type)) {
        std::snprintf(out, size, "%s", name);
    } else {
        std::snprintf(out, size, "SQL type %u", f.type);
    }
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

    // Reads item `index` of meta and refuses it as `what` (e.g. "argument
    // 1") unless its type is one of `accepted`, described to the user as
    // `expected`.
    template <std::size_t N>
    Field Expect(Status* status, IMessageMetadata* meta, unsigned index, const char* what,
                 const unsigned (&accepted)[N], const char* expected) const {
        const Field f = ReadField(status, meta, index);
        for (const unsigned type : accepted)
            if (f.type == type) return f;
        char type[32], text[256];
        DescribeType(f, type, sizeof type);
        std::snprintf(text, sizeof text, "%s is declared %s; it must be %s", what, type, expected);
        Refuse(status, text);
    }

private:
    char name_[256];
};

// The input and output messages of a routine's declaration, held while its
// constructor reads them, their item counts checked (Signature::ExpectCounts).
class Declared {
public:
    Declared(Status* status, const Signature& sig, IRoutineMetadata* metadata, unsigned inCount,
             const char* signature)
        : in_(metadata->getInputMetadata(status)), out_(metadata->getOutputMetadata(status)) {
        sig.ExpectCounts(status, in_.get(), out_.get(), inCount, signature);
    }
    IMessageMetadata* In() const noexcept { return in_.get(); }
    IMessageMetadata* Out() const noexcept { return out_.get(); }

private:
    Released<IMessageMetadata> in_;
    Released<IMessageMetadata> out_;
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

constexpr unsigned kFloatTypes[] = {SQL_FLOAT, SQL_DOUBLE};

// A number for a message: NaN and infinities spelled as SQL shows them.
void FormatNumber(double v, char* out, std::size_t size) noexcept {
    if (std::isnan(v)) std::snprintf(out, size, "NaN");
    else if (std::isinf(v)) std::snprintf(out, size, v > 0 ? "Infinity" : "-Infinity");
    else std::snprintf(out, size, "%.15g", v);
}

class PowerRoutine final : public Routine<PowerRoutine> {
public:
    PowerRoutine(Status* status, IExternalContext*, IRoutineMetadata* metadata)
        : sig_(status, metadata) {
        const Declared messages(status, sig_, metadata, 2,
                                "(base numeric, exponent numeric) RETURNS DOUBLE PRECISION or FLOAT");
        const char* const numeric = kNumericTypeList.text;
        base_ = sig_.Expect(status, messages.In(), 0, "argument 1 (the base)", kNumericCodes.codes,
                            numeric);
        exponent_ = sig_.Expect(status, messages.In(), 1, "argument 2 (the exponent)",
                                kNumericCodes.codes, numeric);
        result_ = sig_.Expect(status, messages.Out(), 0, "the result", kFloatTypes,
                              "DOUBLE PRECISION or FLOAT");
        for (const Field* f : {&base_, &exponent_, &result_})
            if (f->length != NumericRowOf(f->type)->size)
                sig_.Refuse(status, "the message length of a numeric item is not its type's size");
        baseType_ = NumericRowOf(base_.type)->type;
        exponentType_ = NumericRowOf(exponent_.type)->type;
    }

    void execute(Status* status, IExternalContext*, void* inMsg, void* outMsg) override {
        const auto* in = static_cast<const unsigned char*>(inMsg);
        auto* out = static_cast<unsigned char*>(outMsg);
        if (IsNull(in, base_) || IsNull(in, exponent_)) {
            SetNull(out, result_, true);
            return;
        }
        const double base = NumberToDouble(baseType_, in + base_.offset, base_.scale);
        const double exponent = NumberToDouble(exponentType_, in + exponent_.offset, exponent_.scale);
        const double r = Power(base, exponent);
        if (result_.type == SQL_FLOAT) {
            if (!FitsSingle(r)) RaiseNotFinite(status, base, exponent, r);
            const auto single = static_cast<float>(r);
            std::memcpy(out + result_.offset, &single, sizeof single);
        } else {
            if (!std::isfinite(r)) RaiseNotFinite(status, base, exponent, r);
            std::memcpy(out + result_.offset, &r, sizeof r);
        }
        SetNull(out, result_, false);
    }

private:
    // r is the result in double precision: it tells NaN, infinity and a
    // value too large for a FLOAT result apart.
    [[noreturn]] void RaiseNotFinite(Status* status, double base, double exponent,
                                     double r) const {
        const char* what = std::isnan(r)   ? "is not a number (NaN)"
                           : std::isinf(r) ? "is infinite"
                                           : "is out of the range of FLOAT";
        char b[32], e[32], text[384];
        FormatNumber(base, b, sizeof b);
        FormatNumber(exponent, e, sizeof e);
        std::snprintf(text, sizeof text, "%s: %s raised to the power %s %s", sig_.Name(), b, e,
                      what);
        RaiseArithmetic(status, text);
    }

    Signature sig_;
    Field base_{}, exponent_{}, result_{};
    NumericType baseType_{}, exponentType_{};
};

// ---------------------------------------------------------------------------
// FDOM

class FdomRoutine final : public Routine<FdomRoutine> {
public:
    FdomRoutine(Status* status, IExternalContext*, IRoutineMetadata* metadata)
        : sig_(status, metadata) {
        const Declared messages(status, sig_, metadata, 1, "(TIMESTAMP) RETURNS TIMESTAMP");
        static constexpr unsigned kTimestamp[] = {SQL_TIMESTAMP};
        in_ = sig_.Expect(status, messages.In(), 0, "the argument", kTimestamp, "TIMESTAMP");
        out_ = sig_.Expect(status, messages.Out(), 0, "the result", kTimestamp, "TIMESTAMP");
    }

    void execute(Status*, IExternalContext*, void* inMsg, void* outMsg) override {
        const auto* in = static_cast<const unsigned char*>(inMsg);
        auto* out = static_cast<unsigned char*>(outMsg);
        if (IsNull(in, in_)) {
            SetNull(out, out_, true);
            return;
        }
        // ISC_TIMESTAMP: the day number, then the time of day.
        std::int32_t day = LoadAt<std::int32_t>(in + in_.offset);
        std::uint32_t time = LoadAt<std::uint32_t>(in + in_.offset + 4);
        FirstOfMonth(day, time);
        std::memcpy(out + out_.offset, &day, sizeof day);
        std::memcpy(out + out_.offset + 4, &time, sizeof time);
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
        const auto n = LoadAt<ISC_USHORT>(message + f.offset);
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
        const Declared messages(status, sig_, metadata, 1, "(VARCHAR) RETURNS VARCHAR");
        in_ = sig_.Expect(status, messages.In(), 0, "the argument", kTextTypes, "VARCHAR or CHAR");
        static constexpr unsigned kVarying[] = {SQL_VARYING};
        out_ = sig_.Expect(status, messages.Out(), 0, "the result", kVarying, "VARCHAR");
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
        auto* result = reinterpret_cast<char*>(out + out_.offset + sizeof(ISC_USHORT));
        const std::size_t kept =
            KeepAlnumWithin(reinterpret_cast<const char*>(text), length, result, out_.length);
        if (kept == kNoRoom) {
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
        const Declared messages(status, sig_, metadata, 1, "(VARCHAR) RETURNS BLOB");
        // Not CHAR: its message holds the text padded to its length in bytes,
        // which in a multi-byte character set is more characters than declared.
        static constexpr unsigned kVarying[] = {SQL_VARYING};
        in_ = sig_.Expect(status, messages.In(), 0, "the argument", kVarying, "VARCHAR");
        static constexpr unsigned kBlob[] = {SQL_BLOB};
        out_ = sig_.Expect(status, messages.Out(), 0, "the result", kBlob, "BLOB");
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
        // A segment the server refuses raises its error here; the blob is
        // then cancelled on the way out.
        PutSegments(text, length, [&](const unsigned char* bytes, unsigned short n) {
            blob.get()->putSegment(status, n, bytes);
        });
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
// Version

class VersionRoutine final : public Routine<VersionRoutine> {
public:
    static constexpr char kVersion[] = "tavUDR " TAV_VERSION;
    static constexpr unsigned kLength = sizeof kVersion - 1;

    VersionRoutine(Status* status, IExternalContext*, IRoutineMetadata* metadata)
        : sig_(status, metadata) {
        const Declared messages(status, sig_, metadata, 0, "() RETURNS VARCHAR(32)");
        static constexpr unsigned kVarying[] = {SQL_VARYING};
        out_ = sig_.Expect(status, messages.Out(), 0, "the result", kVarying, "VARCHAR");
        if (out_.length < kLength) {
            char text[128];
            std::snprintf(text, sizeof text, "the result holds %u bytes; it must hold %u",
                          out_.length, kLength);
            sig_.Refuse(status, text);
        }
    }

    void execute(Status*, IExternalContext*, void*, void* outMsg) override {
        auto* out = static_cast<unsigned char*>(outMsg);
        const auto n = static_cast<ISC_USHORT>(kLength);
        std::memcpy(out + out_.offset, &n, sizeof n);
        std::memcpy(out + out_.offset + sizeof n, kVersion, kLength);
        SetNull(out, out_, false);
    }

private:
    Signature sig_;
    Field out_{};
};

// ---------------------------------------------------------------------------
// Factories: one per entry name, statically allocated, stateless.

Factory<PowerRoutine> powerFactory;
Factory<FdomRoutine> fdomFactory;
Factory<LimpaRoutine> limpaFactory;
Factory<StrBlobRoutine> strBlobFactory;
Factory<VersionRoutine> versionFactory;

}  // namespace
}  // namespace tav

extern "C" FB_DLL_EXPORT FB_BOOLEAN* FB_UDR_PLUGIN_ENTRY_POINT(IStatus* status,
                                                              FB_BOOLEAN* theirUnloadFlag,
                                                              IUdrPlugin* udrPlugin) noexcept {
    return tav::RegisterModule(status, theirUnloadFlag, udrPlugin,
                               {{"Power", &tav::powerFactory},
                                {"FDOM", &tav::fdomFactory},
                                {"Limpa", &tav::limpaFactory},
                                {"StrBlob", &tav::strBlobFactory},
                                {"Version", &tav::versionFactory}});
}
