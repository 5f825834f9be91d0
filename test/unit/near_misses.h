// Names a loader must not find in tavUDF: each export (tav_exports.h) in
// other cases and with a leading underscore, with decorations the export
// table must not carry (Name@N, _Name@N: stdcall's), and internal names.
#ifndef TAVUDF_TEST_NEAR_MISSES_H
#define TAVUDF_TEST_NEAR_MISSES_H

#include <cctype>
#include <string>
#include <vector>

#include "tav_exports.h"

inline std::vector<std::string> NearMisses() {
    std::vector<std::string> names{"ReadNumericDesc", "RealPower",     "KeepAlnum",
                                   "FirstOfMonth",    "DllMain",       "DllEntryPoint"};
    for (const tav_exports::Export& e : tav_exports::kTavUDF) {
        const std::string name = e.name;
        std::string lower = name, upper = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string capital = lower;
        capital[0] = upper[0];
        for (const std::string& n : {lower, upper, capital, "_" + name})
            if (n != name) names.push_back(n);
        for (int bytes : {4, 8, 12, 16}) {
            names.push_back(name + "@" + std::to_string(bytes));
            names.push_back("_" + name + "@" + std::to_string(bytes));
        }
    }
    return names;
}

#endif  // TAVUDF_TEST_NEAR_MISSES_H
