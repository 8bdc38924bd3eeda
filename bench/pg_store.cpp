// bench_pg_store: the repository store on a PostgreSQL server beside plain
// libpq prepared statements doing the same work on the same server, and
// writers in several processes on a server and on a file.
//
// The server is the one named by ZELEX_BENCH_SERVER (a conninfo text without
// a schema), or a throwaway cluster the program starts in a temporary
// folder (tests/support/pg_cluster.sh) and removes at the end; that one
// syncs its commits as a production server does unless
// ZELEX_BENCH_DURABLE=0.  Times are wall-clock times: the work is shared
// between the client and the server.
//
//   Pair_LookupByName/N   PQexecPrepared of SELECT <every column> ... WHERE name = $1 (every value read)
//                         vs criteria "name" + ObjectList_Select (all properties, as zelex asks) + GetNext +
//                         GetByName "uuid" + frees; N objects in the class (10,000 and 1,000,000)
//   Pair_Create           BEGIN + PQexecPrepared INSERT + COMMIT  vs  Object_Create of the same object
//   EnumObjects/N         ZELEx_EnumObjects of the names of every Node: the time, and the growth of
//                         the process's resident memory at its peak (peak_growth_MB) beside the size of
//                         the names themselves (list_MB)
//   Writers/E/W           W processes (1, 2, 4, 8) creating objects at once for two seconds, each on
//                         a connection of its own, repeating what the store refused with 29: creates
//                         per second in all (creates_per_s); E = 0 a repository file (SQLite), 1 the
//                         server
//
// Each Pair benchmark reports plain_us, store_us (per operation) and ratio =
// store / plain as counters.  Run with --benchmark_repetitions=3
// --benchmark_report_aggregates_only=true and read the medians.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "moxrvapi.h"
#include "zelex.h"

namespace {

const char *kSchema = R"(
class Node : ManagedObject
    ilp ip_address  string(45)
    ilp port_count  long = 24
end
)";

std::string NameOf(int64_t i) { return "node-" + std::to_string(i); }

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The server of the run: given, or a throwaway cluster.
class Server {
public:
    static Server &Get() {
        static Server server;
        return server;
    }
    ~Server() {
        if (!dir_.empty()) std::system((std::string(ZELEX_PG_CLUSTER_SCRIPT) + " stop " + dir_).c_str());
    }
    const std::string &conninfo() const { return conninfo_; }
    // A repository name in `schema` of the server.
    std::string Name(const std::string &schema) const { return conninfo_ + " schema=" + schema; }

private:
    Server() {
        if (const char *given = std::getenv("ZELEX_BENCH_SERVER"); given != nullptr && given[0] != '\0') {
            conninfo_ = given;
            return;
        }
        char tmpl[] = "/tmp/bench-pg-XXXXXX";
        dir_ = mkdtemp(tmpl);
        const char *durable = std::getenv("ZELEX_BENCH_DURABLE");
        const std::string command = std::string("PG_CLUSTER_DURABLE=") +
                                    (durable != nullptr && std::strcmp(durable, "0") == 0 ? "0" : "1") + " " +
                                    ZELEX_PG_CLUSTER_SCRIPT + " start " + dir_;
        if (std::system(command.c_str()) != 0) std::abort();
        conninfo_ = "host=" + dir_ + " dbname=postgres user=postgres";
    }
    std::string dir_, conninfo_;
};

PGconn *Plain(const std::string &schema) {
    PGconn *c = PQconnectdb(Server::Get().conninfo().c_str());
    if (PQstatus(c) != CONNECTION_OK) std::abort();
    PQclear(PQexec(c, ("SET search_path TO \"" + schema + "\"").c_str()));
    return c;
}

void Must(PGresult *r) {
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s\n", PQresultErrorMessage(r));
        std::abort();
    }
    PQclear(r);
}

// A repository with N Node objects, the store's connection and a plain one.
class Fixture {
public:
    static Fixture &For(int64_t size) {
        static std::map<int64_t, std::unique_ptr<Fixture>> all;
        auto &f = all[size];
        if (!f) f.reset(new Fixture(size));
        return *f;
    }
    ~Fixture() {
        ZELRV_Repository_Disconnect(&repo);
        ZELRV_Kernel_Stop(&kernel);
        PQfinish(plain);
        ZELRV_Repository_Remove(name.c_str());
    }

    int64_t size;
    std::string schema, name;
    ZELRV_Kernel *kernel = nullptr;
    ZELRV_Repository *repo = nullptr;
    PGconn *plain = nullptr;

private:
    explicit Fixture(int64_t n) : size(n), schema("bench_" + std::to_string(n)), name(Server::Get().Name(schema)) {
        ZELRV_Repository_Remove(name.c_str());
        if (ZELRV_Repository_Create(name.c_str()) != 0) std::abort();
        ZELRV_Kernel_Start("bench", &kernel, 0);
        if (ZELRV_Repository_Connect(kernel, name.c_str(), &repo, nullptr, nullptr) != 0) std::abort();
        char error[256];
        if (ZELRV_Schema_LoadText(repo, kSchema, error, sizeof error) != 0) std::abort();
        plain = Plain(schema);
        // Bulk load on the server (a million creates would dominate the run).
        Must(PQexec(plain, ("INSERT INTO \"obj_Node\"(uuid, name, class_name, status_no, severity, propagate_status,"
                            " acknowledge, date_ins, date_modify, ip_address, port_count)"
                            " SELECT decode(lpad(to_hex(i), 32, '0'), 'hex'), 'node-' || i, 'Node', 0, 0, 1, 0,"
                            " '2024-01-01 00:00:00', '2024-01-01 00:00:00', '10.0.0.1', 24"
                            " FROM generate_series(0, " +
                            std::to_string(n - 1) + ") AS i; ANALYZE \"obj_Node\"")
                               .c_str()));
    }
};

// Wall time of `plain` and `store` run `batch` times each per iteration, in
// turns; the iteration's time is the store's.
template <class PlainOp, class StoreOp>
void Pair(benchmark::State &state, int batch, PlainOp &&plain, StoreOp &&store) {
    double plain_s = 0, store_s = 0;
    int64_t ops = 0;
    for (auto _ : state) {
        const double t0 = Now();
        for (int i = 0; i < batch; ++i) plain();
        const double t1 = Now();
        for (int i = 0; i < batch; ++i) store();
        const double t2 = Now();
        plain_s += t1 - t0;
        store_s += t2 - t1;
        ops += batch;
        state.SetIterationTime(t2 - t1);
    }
    state.counters["plain_us"] = plain_s / static_cast<double>(ops) * 1e6;
    state.counters["store_us"] = store_s / static_cast<double>(ops) * 1e6;
    state.counters["ratio"] = store_s / plain_s;
}

struct Pick {
    uint64_t state = 88172645463325252ull;
    int64_t operator()(int64_t n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<int64_t>(state % static_cast<uint64_t>(n));
    }
};

int64_t g_sink = 0;

void Pair_LookupByName(benchmark::State &state) {
    Fixture &f = Fixture::For(state.range(0));
    Must(PQprepare(f.plain, "lookup",
                   "SELECT uuid, name, label, class_name, status_no, severity, propagate_status, alarmset_name,"
                   " acknowledge, \"DSM_Server\", date_ins, date_modify, ip_address, port_count"
                   " FROM \"obj_Node\" WHERE name = $1 ORDER BY rowid",
                   0, nullptr));
    Pick pick_plain, pick_store;
    Pair(
        state, 200,
        [&] {
            const std::string name = NameOf(pick_plain(f.size));
            const char *values[] = {name.c_str()};
            PGresult *r = PQexecPrepared(f.plain, "lookup", 1, values, nullptr, nullptr, 0);
            if (PQntuples(r) != 1) state.SkipWithError("not found");
            for (int c = 0; c < PQnfields(r); ++c) g_sink += PQgetvalue(r, 0, c)[0];
            PQclear(r);
        },
        [&] {
            const std::string name = NameOf(pick_store(f.size));
            ZELRV_ObjectCriteria *crit = nullptr;
            ZELRV_ObjectCriteria_Allocate(&crit, 1);
            ZELRV_ObjectCriteria_Add(crit, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()), name.c_str(),
                                     0, 1);
            ZELRV_ObjectList *list = nullptr;
            int32_t count = 0;
            if (ZELRV_ObjectList_Select(f.repo, "Node", crit, nullptr, 0, &list, &count, 0, nullptr) != 0 || count != 1)
                state.SkipWithError("select failed");
            ZELRV_Object *obj = nullptr;
            ZELRV_Object_GetNext(list, &obj, nullptr);
            const ZELData *value = nullptr;
            ZELRV_ObjectProperty_GetByName(obj, "uuid", nullptr, nullptr, &value, nullptr);
            g_sink += value->data[0];
            ZELRV_ObjectList_Free(&list);
            ZELRV_ObjectCriteria_Free(&crit);
        });
    Must(PQexec(f.plain, "DEALLOCATE lookup"));
    benchmark::DoNotOptimize(g_sink);
}

void Pair_Create(benchmark::State &state) {
    Fixture &f = Fixture::For(10000);
    Must(PQprepare(f.plain, "insert",
                   "INSERT INTO \"obj_Node\"(uuid, name, class_name, status_no, severity, propagate_status,"
                   " acknowledge, date_ins, date_modify, port_count) VALUES($1, $2, 'Node', 0, 0, 1, 0,"
                   " '2024-01-01 00:00:00', '2024-01-01 00:00:00', 24)",
                   0, nullptr));
    int64_t next = 1000000000;
    Pair(
        state, 50,
        [&] {
            const std::string name = NameOf(next++);
            const char *values[] = {"\\x0102030405060708090a0b0c0d0e0f10", name.c_str()};
            Must(PQexec(f.plain, "BEGIN"));
            Must(PQexecPrepared(f.plain, "insert", 2, values, nullptr, nullptr, 0));
            Must(PQexec(f.plain, "COMMIT"));
        },
        [&] {
            const std::string name = NameOf(next++);
            const unsigned char uuid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
            ZELRV_PropertyList *list = nullptr;
            ZELRV_PropertyList_Allocate(&list, 2);
            ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
            ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()), name.c_str(), 0);
            if (ZELRV_Object_Create(f.repo, "Node", list) != 0) state.SkipWithError("create failed");
            ZELRV_PropertyList_Free(&list);
        });
    Must(PQexec(f.plain, "DEALLOCATE insert"));
}

int64_t Kilobytes(const char *field) {
    FILE *in = std::fopen("/proc/self/status", "r");
    if (in == nullptr) return 0;
    char line[256];
    long kb = 0, value = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, in) != nullptr)
        if (std::strncmp(line, field, n) == 0 && std::sscanf(line + n, ": %ld kB", &kb) == 1) value = kb;
    std::fclose(in);
    return value;
}

void EnumObjects(benchmark::State &state) {
    Fixture &f = Fixture::For(state.range(0));
    std::string buffer(static_cast<size_t>(f.size) * 16, '\0');
    int64_t before = 0, peak = 0;
    for (auto _ : state) {
        buffer[0] = '\0';
        if (FILE *out = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", out);  // the peak starts again from here
            std::fclose(out);
        }
        before = Kilobytes("VmRSS");
        int32_t count = 0;
        if (ZELEx_EnumObjects(f.repo, "Node", nullptr, &count, buffer.data(), 1) != 0 || count != f.size)
            state.SkipWithError("enumeration failed");
        peak = Kilobytes("VmHWM");
    }
    state.counters["peak_growth_MB"] = static_cast<double>(peak - before) * 1024 / 1e6;
    state.counters["list_MB"] = static_cast<double>(std::strlen(buffer.c_str())) / 1e6;
}

// W processes create objects for two seconds; creates per second in all.
void Writers(benchmark::State &state) {
    const bool server = state.range(0) == 1;
    const int writers = static_cast<int>(state.range(1));
    char tmpl[] = "/tmp/bench-writers-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string name = server ? Server::Get().Name("bench_writers") : dir + "/writers.zrep";
    ZELRV_Repository_Remove(name.c_str());
    if (ZELRV_Repository_Create(name.c_str()) != 0) std::abort();
    {
        ZELRV_Kernel *kernel = nullptr;
        ZELRV_Repository *repo = nullptr;
        ZELRV_Kernel_Start("bench", &kernel, 0);
        if (ZELRV_Repository_Connect(kernel, name.c_str(), &repo, nullptr, nullptr) != 0) std::abort();
        char error[256];
        if (ZELRV_Schema_LoadText(repo, kSchema, error, sizeof error) != 0) std::abort();
        ZELRV_Repository_Disconnect(&repo);
        ZELRV_Kernel_Stop(&kernel);
    }
    constexpr double kSeconds = 2.0;
    double total = 0;
    for (auto _ : state) {
        int go[2], done[2];
        if (pipe(go) != 0 || pipe(done) != 0) std::abort();
        std::vector<pid_t> children;
        for (int w = 0; w < writers; ++w) {
            const pid_t pid = fork();
            if (pid == 0) {
                ZELRV_Kernel *kernel = nullptr;
                ZELRV_Repository *repo = nullptr;
                ZELRV_Kernel_Start("writer", &kernel, 0);
                if (ZELRV_Repository_Connect(kernel, name.c_str(), &repo, nullptr, nullptr) != 0) _exit(1);
                char start = 0;
                if (read(go[0], &start, 1) != 1) _exit(2);
                int64_t made = 0;
                const double until = Now() + kSeconds;
                for (int64_t i = 0; Now() < until; ++i) {
                    const std::string object = "w" + std::to_string(w) + "-" + std::to_string(i);
                    ZELRV_PropertyList *list = nullptr;
                    ZELRV_PropertyList_Allocate(&list, 2);
                    ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(object.size()),
                                           object.c_str(), 0);
                    unsigned char uuid[16] = {};
                    std::memcpy(uuid, &i, sizeof i);
                    ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
                    int32_t rc = ZELRV_RC_DATABASE;
                    for (int attempt = 0; attempt < 100 && rc == ZELRV_RC_DATABASE; ++attempt)
                        rc = ZELRV_Object_Create(repo, "Node", list);
                    ZELRV_PropertyList_Free(&list);
                    if (rc != 0) _exit(3);
                    ++made;
                }
                if (write(done[1], &made, sizeof made) != sizeof made) _exit(4);
                ZELRV_Repository_Disconnect(&repo);
                ZELRV_Kernel_Stop(&kernel);
                _exit(0);
            }
            children.push_back(pid);
        }
        close(go[0]);
        close(done[1]);
        const double t0 = Now();
        for (int w = 0; w < writers; ++w)
            if (write(go[1], "g", 1) != 1) std::abort();
        int64_t made = 0, all = 0;
        while (read(done[0], &made, sizeof made) == sizeof made) all += made;
        const double t1 = Now();
        close(go[1]);
        close(done[0]);
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("a writer failed");
        }
        state.SetIterationTime(t1 - t0);
        total += static_cast<double>(all) / kSeconds;
    }
    state.counters["creates_per_s"] = total / static_cast<double>(state.iterations());
    ZELRV_Repository_Remove(name.c_str());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(Pair_LookupByName)->Arg(10000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Pair_Create)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(EnumObjects)->Arg(100000)->Arg(1000000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Writers)->ArgsProduct({{0, 1}, {1, 2, 4, 8}})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
