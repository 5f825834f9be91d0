// cases.h - the inputs of the load test and the answer each must give,
// constructed so that the exact answer is known in advance.
//
// Power: every base is +-m * 2^k with a small odd m, so that it is exact in
// its SQL type, and every exponent is an integer or p/d (d = 2 or 4) chosen
// so that the mathematical result is a double: m^n * 2^(kn) for an integer
// n, q^p * 2^(kp) for the d-th root of (q * 2^k)^d raised to p.  Decimal
// columns store the value times 10^s; their digits are chosen so that every
// division by ten on the way back is exact too.  Such answers leave no room
// for rounding: the module must give exactly them.
//
// FDOM: any valid timestamp of years 1 to 9999; Limpa and StrBlob: byte
// strings without NUL.  Their answers come from reference.h.
#ifndef TAVUDF_LOAD_CASES_H
#define TAVUDF_LOAD_CASES_H

#include <cstdint>
#include <string>

namespace load {

// splitmix64: small, fast, reproducible from a seed.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    std::uint64_t Below(std::uint64_t n);               // [0, n)
    std::int64_t Range(std::int64_t lo, std::int64_t hi);  // [lo, hi]
    bool Chance(unsigned percent) { return Below(100) < percent; }

private:
    std::uint64_t state_;
};

// The SQL numeric types a TAV_POWER argument can have.
enum class NumType : std::uint8_t {
    Smallint,
    Integer,
    Bigint,
    Numeric4_1,   // stored as SMALLINT, scale -1
    Numeric9_2,   // INTEGER, scale -2
    Numeric18_4,  // BIGINT, scale -4
    Float,
    Double,
};
constexpr int kNumTypes = 8;
const char* SqlName(NumType t);
// Decimal digits after the point (0 for the integer and floating types).
int DecimalDigits(NumType t);
// Bytes of the stored integer (2, 4 or 8); 0 for FLOAT and DOUBLE.
int StorageBytes(NumType t);

// A value as the client sends it: the stored integer for the integer types
// (the number times 10^DecimalDigits), the value itself for FLOAT/DOUBLE.
struct Num {
    NumType type = NumType::Integer;
    bool null = false;
    std::int64_t stored = 0;
    double real = 0;
};
std::string Describe(const Num& n);

struct PowerCase {
    Num base, exponent;
    bool nullResult = false;
    double expected = 0;  // the exact answer when not nullResult
};
PowerCase MakePowerCase(Rng& rng, NumType baseType, NumType exponentType);

// The server's timestamp: days since 17 November 1858, 1/10,000 s of the day.
struct Timestamp {
    std::int32_t date;
    std::uint32_t time;
};

struct FdomCase {
    bool null = false;
    Timestamp in{}, expected{};
};
FdomCase MakeFdomCase(Rng& rng);

struct TextCase {
    bool null = false;
    std::string text;   // no NUL byte
    std::string limpa;  // the answer of the legacy LIMPA ('' for NULL)
    std::string blob;   // the content of the legacy STRBLOB's blob ('' for NULL)
};
// The bytes a text may hold: any but NUL, or well-formed UTF-8 only (what
// the UDR routine STRBLOB takes in a UTF8 database, where the server
// converts its argument to UTF8 and refuses a malformed one).
enum class TextBytes : std::uint8_t { Any, Utf8 };
TextCase MakeTextCase(Rng& rng, std::size_t maxLength, TextBytes bytes);
// Whether text is well-formed UTF-8 (shortest forms, no surrogates, at most
// U+10FFFF).
bool IsUtf8(const std::string& text);

// One row of the CASES table, a function of the seed and the row id.
constexpr int kRowPowers = 6;
struct Row {
    std::int32_t id = 0;
    PowerCase power[kRowPowers];
    FdomCase fdom;
    TextCase text;
};
constexpr NumType kRowPowerTypes[kRowPowers][2] = {
    {NumType::Smallint, NumType::Integer},     {NumType::Bigint, NumType::Smallint},
    {NumType::Numeric9_2, NumType::Bigint},    {NumType::Numeric18_4, NumType::Numeric4_1},
    {NumType::Float, NumType::Double},         {NumType::Double, NumType::Float},
};
constexpr std::size_t kMaxText = 8000;
Row MakeRow(std::uint64_t seed, std::int32_t id, TextBytes bytes);

// A base and exponent whose result the server refuses as not finite.
struct RefusedCase {
    const char* baseType;
    const char* exponentType;
    double base, exponent;
    bool nan;  // NaN (else an overflow to infinity)
};
extern const RefusedCase kRefusedCases[];
extern const int kRefusedCaseCount;

}  // namespace load

#endif  // TAVUDF_LOAD_CASES_H
