// bench_rows - what a row costs in a query: runs each query of a list on an
// embedded engine (libfbclient with a plain database path) several times and
// reports the best run of each.
//
//   bench_rows DATABASE RUNS QUERIES
//
// QUERIES holds one query a line as "name<TAB>SELECT ...", each returning one
// row of one column.  The runs go round-robin over the list, so that a slow
// spell of a shared machine spreads over all queries instead of landing on
// one.  Each run is prepare-free (the statement is prepared once), executed
// in its own read-only transaction and fetched to the end; its wall-clock
// time is taken around execute, fetch and commit.  Output, one line a query:
//   name<TAB>best seconds<TAB>every run's seconds, comma-separated<TAB>result
#include "fbclient.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Query {
    std::string name, sql;
    std::unique_ptr<fb::Statement> stmt;
    std::vector<double> runs;
    std::string result;
};

std::string Quoted(const char* text, std::size_t n) {
    std::string s(1, '\'');
    s.append(text, n);
    s.push_back('\'');
    return s;
}

std::string FormatResult(const fb::Sqlda& out) {
    if (out.IsNull(0)) return "NULL";
    const XSQLVAR& v = out.Var(0);
    char text[128];
    switch (v.sqltype & ~1) {
        case SQL_INT64: {
            ISC_INT64 x;
            std::memcpy(&x, v.sqldata, sizeof x);
            std::snprintf(text, sizeof text, "%lld (scale %d)", static_cast<long long>(x), v.sqlscale);
            return text;
        }
        case SQL_LONG: {
            ISC_LONG x;
            std::memcpy(&x, v.sqldata, sizeof x);
            return std::to_string(x);
        }
        case SQL_DOUBLE: {
            double x;
            std::memcpy(&x, v.sqldata, sizeof x);
            std::snprintf(text, sizeof text, "%.17g", x);
            return text;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, v.sqldata, sizeof ts);
            struct tm t;
            isc_decode_timestamp(&ts, &t);
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%04u", t.tm_year + 1900,
                          t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ts.timestamp_time % 10000);
            return text;
        }
        case SQL_VARYING: {
            unsigned short n;
            std::memcpy(&n, v.sqldata, sizeof n);
            return Quoted(v.sqldata + 2, n);
        }
        case SQL_TEXT:
            return Quoted(v.sqldata, static_cast<std::size_t>(v.sqllen));
        default:
            return "(type " + std::to_string(v.sqltype) + ")";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_rows DATABASE RUNS QUERIES\n");
        return 2;
    }
    const char* database = argv[1];
    const int runs = std::atoi(argv[2]);
    std::vector<Query> queries;
    {
        std::ifstream in(argv[3]);
        std::string line;
        while (std::getline(in, line)) {
            const auto tab = line.find('\t');
            if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
            Query q;
            q.name = line.substr(0, tab);
            q.sql = line.substr(tab + 1);
            queries.push_back(std::move(q));
        }
    }
    if (runs < 1 || queries.empty()) {
        std::fprintf(stderr, "bench_rows: nothing to run\n");
        return 2;
    }

    try {
        fb::Connection db(database, "SYSDBA", "");
        {
            fb::Transaction tr(db, true);
            for (Query& q : queries) {
                q.stmt = std::make_unique<fb::Statement>(db, tr, q.sql);
                if (q.stmt->Out().Count() != 1) {
                    std::fprintf(stderr, "bench_rows: %s must return one column\n", q.name.c_str());
                    return 1;
                }
            }
            tr.Commit();
        }

        using Clock = std::chrono::steady_clock;
        for (int run = 0; run < runs; ++run) {
            for (Query& q : queries) {
                const auto start = Clock::now();
                fb::Transaction tr(db, true);
                q.stmt->Execute(tr);
                long rows = 0;
                while (q.stmt->Fetch()) {
                    if (rows++ == 0) q.result = FormatResult(q.stmt->Out());
                }
                q.stmt->Close();
                tr.Commit();
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                q.runs.push_back(seconds);
                std::fprintf(stderr, "  run %d/%d  %-22s %8.3f s\n", run + 1, runs, q.name.c_str(), seconds);
            }
        }

        for (Query& q : queries) {
            std::printf("%s\t%.6f\t", q.name.c_str(), *std::min_element(q.runs.begin(), q.runs.end()));
            for (std::size_t i = 0; i < q.runs.size(); ++i) std::printf("%s%.4f", i ? "," : "", q.runs[i]);
            std::printf("\t%s\n", q.result.c_str());
            q.stmt.reset();
        }
        db.Detach();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_rows: %s\n", e.what());
        return 1;
    }
    return 0;
}
