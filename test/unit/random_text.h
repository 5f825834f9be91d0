// Random texts for the tests of Limpa and StrBlob.
#ifndef TAVUDF_TEST_RANDOM_TEXT_H
#define TAVUDF_TEST_RANDOM_TEXT_H

#include <cstddef>
#include <random>
#include <string>

// Random bytes, NUL included, where a byte is alphanumeric with probability
// keepPercent / 100, so that blocks range from all-dropped to all-kept.
inline std::string RandomText(std::mt19937& rng, std::size_t n, int keepPercent) {
    static const std::string alnum =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string other;
    for (int b = 0; b < 256; ++b)
        if (alnum.find(static_cast<char>(b)) == std::string::npos) other += static_cast<char>(b);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<std::size_t> pickAlnum(0, alnum.size() - 1),
        pickOther(0, other.size() - 1);
    std::string s(n, ' ');
    for (char& c : s)
        c = percent(rng) < keepPercent ? alnum[pickAlnum(rng)] : other[pickOther(rng)];
    return s;
}

#endif  // TAVUDF_TEST_RANDOM_TEXT_H
