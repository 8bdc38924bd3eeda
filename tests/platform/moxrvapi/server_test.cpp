// Repositories on a PostgreSQL server: names, schemas, logins, the native
// errors and their codes, a connection the server ended, the server's own
// check.  All but the first test need the test server (support/server.h).
#include <libpq-fe.h>

#include <chrono>
#include <thread>

#include "platform/moxrvapi/fixture.h"

namespace moxrv_test {
namespace {

TEST(ServerNames, ChooseTheEngine) {
    const struct {
        const char *name;
        int32_t on_server;
    } cases[] = {
        {"postgresql://db.example/net", 1},
        {"postgres://u@h:5433/net?schema=lab", 1},
        {"host=/run/postgresql dbname=net", 1},
        {"  dbname = net", 1},
        {"/srv/net.zrep", 0},
        {"net.zrep", 0},
        {"rack/a=b.zrep", 0},  // '/' before the '=': a path
        {"=net", 0},
        {"postgresql:net", 0},
        {"", 0},
    };
    for (const auto &c : cases) {
        int32_t on_server = -1;
        EXPECT_EQ(0, ZELRV_Repository_OnServer(c.name, &on_server)) << c.name;
        EXPECT_EQ(c.on_server, on_server) << c.name;
    }
    int32_t on_server = 0;
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_Repository_OnServer(nullptr, &on_server));
    EXPECT_EQ(ZELRV_RC_INVALID_POINTER, ZELRV_Repository_OnServer("net.zrep", nullptr));
}

// A libpq connection of the test's own to the test server, in `schema`.
class RawConnection {
public:
    explicit RawConnection(const std::string &schema) : conn_(PQconnectdb(zelex_test::TestServer().c_str())) {
        Run("SET search_path TO \"" + schema + "\"");
    }
    ~RawConnection() { PQfinish(conn_); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool ok() const { return PQstatus(conn_) == CONNECTION_OK; }
    // Runs `sql`; the first value of its result, "" without one, or
    // "(error) <message>".
    std::string Run(const std::string &sql) {
        PGresult *r = PQexec(conn_, sql.c_str());
        std::string value;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_TUPLES_OK && PQntuples(r) > 0)
            value = PQgetvalue(r, 0, 0);
        else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            value = std::string("(error) ") + PQerrorMessage(conn_);
        PQclear(r);
        return value;
    }

private:
    PGconn *conn_;
};

// The SQLSTATE's native code: its characters read in base 36.
long NativeOf(const char *state) {
    long code = 0;
    for (const char *c = state; *c != '\0'; ++c) code = code * 36 + (*c <= '9' ? *c - '0' : *c - 'A' + 10);
    return code;
}

class ServerTest : public RepositoryTest {
protected:
    void SetUp() override {
        if (!zelex_test::OnServer()) GTEST_SKIP() << "needs the test server";
        RepositoryTest::SetUp();
    }
    void TearDown() override {
        if (zelex_test::OnServer()) RepositoryTest::TearDown();
    }

    // The schema of this test's repository (its name ends " schema=<it>").
    std::string Schema() const { return path_.substr(path_.rfind('=') + 1); }

    // A name for another repository on the test server in `schema`.
    static std::string NameIn(const std::string &schema) { return zelex_test::TestServer() + " schema=" + schema; }

    int32_t Connect(const std::string &name, ZELRV_Repository **repo, const char *user = nullptr) {
        return ZELRV_Repository_Connect(kernel_, name.c_str(), repo, user, nullptr);
    }

    static std::string OpenError() {
        char reason[512] = "";
        ZELRV_Repository_GetOpenError(reason, sizeof reason);
        return reason;
    }

    std::pair<std::string, long> SqlError() {
        char text[512] = "";
        long native = 0;
        ZELRV_Repository_GetSQLError(repo_, text, sizeof text, &native);
        return {text, native};
    }
};

// Each schema is a repository of its own; names in URI form work too; a
// second create gives 42; a removed one is gone and says so.
TEST_F(ServerTest, EachSchemaIsARepository) {
    const std::string other = Schema() + "_b";
    const std::string uri =
        "postgresql:///postgres?host=" + zelex_test::TestServer().substr(5, zelex_test::TestServer().find(' ') - 5) +
        "&user=postgres&schema=" + other;
    ASSERT_EQ(0, ZELRV_Repository_Create(uri.c_str())) << OpenError();
    EXPECT_EQ(ZELRV_RC_CLASS_EXISTS, ZELRV_Repository_Create(NameIn(other).c_str()));
    ASSERT_EQ(0, CreateNamed("Router", "r1", 1));
    ZELRV_Repository *b = nullptr;
    ASSERT_EQ(0, Connect(NameIn(other), &b));
    EXPECT_EQ(-ZELRV_RC_INVALID_CLASS, CountByText("Router", "name", "r1", b));  // only the system classes
    EXPECT_EQ(1, CountByText("Router", "name", "r1"));
    ASSERT_EQ(0, ZELRV_Repository_Disconnect(&b));

    EXPECT_EQ(0, ZELRV_Repository_Remove(uri.c_str()));
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, Connect(NameIn(other), &b));
    EXPECT_EQ("the database has no schema \"" + other + "\"", OpenError());
    EXPECT_EQ(0, ZELRV_Repository_Remove(NameIn(other).c_str()));  // nothing there: nothing to do

    // A schema that is not a repository is neither used nor removed.
    RawConnection raw(Schema());
    ASSERT_TRUE(raw.ok());
    ASSERT_EQ("", raw.Run("CREATE SCHEMA \"" + other + "\"; CREATE TABLE \"" + other + "\".t(x integer)"));
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, Connect(NameIn(other), &b));
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, ZELRV_Repository_Create(NameIn(other).c_str()));
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, ZELRV_Repository_Remove(NameIn(other).c_str()));
    EXPECT_EQ("0", raw.Run("SELECT count(*) FROM \"" + other + "\".t"));
    raw.Run("DROP SCHEMA \"" + other + "\" CASCADE");
}

// Names that cannot be used are refused with 7 and a reason; a server that
// cannot be reached gives 29 (try again later); the login texts are the
// user (and password) when given.
TEST_F(ServerTest, NamesLoginsAndUnreachableServers) {
    ZELRV_Repository *other = nullptr;
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, Connect(NameIn("bad-name"), &other));
    EXPECT_NE(std::string::npos, OpenError().find("not a plain name")) << OpenError();
    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, Connect(zelex_test::TestServer() + " schema='unclosed", &other));

    EXPECT_EQ(ZELRV_RC_DATABASE, Connect("host=/nonexistent-zelex-folder dbname=postgres", &other));
    EXPECT_NE("", OpenError());
    EXPECT_EQ(nullptr, other);

    EXPECT_EQ(ZELRV_RC_INVALID_REPOSITORY, Connect(path_, &other, "no_such_role"));
    EXPECT_NE(std::string::npos, OpenError().find("no_such_role")) << OpenError();
    ASSERT_EQ(0, Connect(path_, &other, "postgres"));
    EXPECT_EQ(0, CreateNamed("Router", "r1", 1, "10.0.0.1", other));
    ZELRV_Repository_Disconnect(&other);
}

// A table locked past the lock timeout: the create gives 29, writes
// nothing, and the native error is the SQLSTATE with the server's message.
TEST_F(ServerTest, LockTimeoutGives29WithTheSqlState) {
    RawConnection raw(Schema());
    ASSERT_TRUE(raw.ok());
    ASSERT_EQ("", raw.Run("BEGIN; LOCK TABLE \"obj_Router\" IN ACCESS EXCLUSIVE MODE"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ZELRV_RC_DATABASE, CreateNamed("Router", "r1", 1));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    const auto [text, native] = SqlError();
    EXPECT_EQ("55P03: canceling statement due to lock timeout", text);
    EXPECT_EQ(NativeOf("55P03"), native);
    ASSERT_EQ("", raw.Run("ROLLBACK"));
    EXPECT_EQ(0, CreateNamed("Router", "r1", 1));
    EXPECT_EQ(1, CountByText("Router", "name", "r1"));
}

// A refused change keeps the server's SQLSTATE: a text the database's
// encoding cannot hold gives 44 and 22021.
TEST_F(ServerTest, RefusedChangeKeepsTheSqlState) {
    EXPECT_EQ(ZELRV_RC_OPERATION_FAILED, CreateNamed("Router", "bad\xff", 1));
    const auto [text, native] = SqlError();
    EXPECT_EQ("22021", text.substr(0, 5)) << text;
    EXPECT_EQ(NativeOf("22021"), native);
    EXPECT_EQ(0, CountByText("Router", "ip_address", "10.0.0.1"));
}

// The server ends the connection while it is idle (a restart, an
// administrator): the next call makes a new connection and works, and so
// does everything after it, cached statements included.
TEST_F(ServerTest, AConnectionEndedWhileIdleIsMadeAgain) {
    ASSERT_EQ(0, ZELRV_Repository_Disconnect(&repo_));
    const std::string app = Schema();
    const std::string name = zelex_test::TestServer() + " application_name=" + app + " schema=" + app;
    ASSERT_EQ(0, Connect(name, &repo_));
    ASSERT_EQ(0, CreateNamed("Router", "r1", 1));
    ASSERT_EQ(1, CountByText("Router", "name", "r1"));
    RawConnection raw(Schema());
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ("t", raw.Run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" +
                               app + "'"));
        for (int i = 0;
             i < 100 && raw.Run("SELECT count(*) FROM pg_stat_activity WHERE application_name = '" + app + "'") != "0";
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(1 + round, CountByText("Router", "name", "r1")) << SqlError().first;
        EXPECT_EQ(0, CreateNamed("Router", "r1", static_cast<unsigned char>(2 + round)));
    }
    EXPECT_EQ(3, CountByText("Router", "name", "r1"));
}

// The connection breaks while the server is at a commit (or at a change
// that commits on its own): the outcome is unknown, so the answer is 54,
// never 29; the next call works on a new connection.
TEST_F(ServerTest, AConnectionLostAtACommitGives54) {
    ASSERT_EQ(0, ZELRV_Repository_Disconnect(&repo_));
    const std::string app = Schema();
    ASSERT_EQ(0, Connect(zelex_test::TestServer() + " application_name=" + app + " schema=" + app, &repo_));
    ASSERT_EQ(0, CreateNamed("Router", "r1", 1));
    RawConnection raw(Schema());
    // The server takes its time at each commit of a new Router, and at each
    // update of one.
    ASSERT_EQ("", raw.Run("CREATE FUNCTION slow() RETURNS trigger LANGUAGE plpgsql AS"
                          " 'BEGIN PERFORM pg_sleep(3); RETURN NULL; END';"
                          "CREATE CONSTRAINT TRIGGER slow_commit AFTER INSERT ON \"obj_Router\""
                          " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION slow();"
                          "CREATE TRIGGER slow_update AFTER UPDATE ON \"obj_Router\""
                          " FOR EACH ROW EXECUTE FUNCTION slow()"));
    auto end_connection_soon = [&] {
        return std::thread([app] {
            RawConnection killer("public");
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            killer.Run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" + app + "'");
        });
    };
    std::thread killer = end_connection_soon();
    EXPECT_EQ(ZELRV_RC_SYSTEM_ERROR, CreateNamed("Router", "r2", 2));
    killer.join();
    const std::string state = SqlError().first.substr(0, 5);
    EXPECT_TRUE(state == "57P01" || state == "08006") << SqlError().first;

    killer = end_connection_soon();
    ZELRV_ObjectCriteria *criteria = nullptr;
    ZELRV_PropertyList *list = nullptr;
    ZELRV_ObjectCriteria_Allocate(&criteria, 1);
    ZELRV_ObjectCriteria_Add(criteria, "name", ZELRV_TYPE_STRING, 2, "r1", 0, 1);
    ZELRV_PropertyList_Allocate(&list, 1);
    ZELRV_PropertyList_Add(list, "label", ZELRV_TYPE_STRING, 3, "new", 0);
    int32_t count = -1;
    EXPECT_EQ(ZELRV_RC_SYSTEM_ERROR, ZELRV_Object_Update(repo_, "Router", criteria, list, &count));
    killer.join();
    ZELRV_PropertyList_Free(&list);
    ZELRV_ObjectCriteria_Free(&criteria);

    ASSERT_EQ("", raw.Run("DROP TRIGGER slow_commit ON \"obj_Router\"; DROP TRIGGER slow_update ON \"obj_Router\""));
    EXPECT_EQ(1, CountByText("Router", "name", "r1"));
    EXPECT_EQ(0, CountByText("Router", "name", "r2"));  // the server rolled it back, as it happened
}

// The server's own check: an index a failed build left unusable is
// reported, and nothing is removed while it is.
TEST_F(ServerTest, CheckReportsAnUnusableIndex) {
    ASSERT_EQ(0, CreateNamed("Router", "r1", 1, "10.0.0.1"));
    ASSERT_EQ(0, CreateNamed("Router", "r2", 2, "10.0.0.1"));
    RawConnection raw(Schema());
    EXPECT_NE("", raw.Run("CREATE UNIQUE INDEX CONCURRENTLY broken ON \"obj_Router\"(ip_address)"));
    std::vector<std::string> found;
    int32_t count = -1;
    auto collect = [](const ZELRV_CheckFinding *f, void *context) {
        static_cast<std::vector<std::string> *>(context)->push_back(f->text);
    };
    EXPECT_EQ(0, ZELRV_Repository_Check(repo_, ZELRV_CHECK_REMOVE_DANGLING, collect, &found, &count));
    EXPECT_EQ(std::vector<std::string>{"index broken is not valid"}, found);
    ASSERT_EQ("", raw.Run("DROP INDEX broken"));
    found.clear();
    EXPECT_EQ(0, ZELRV_Repository_Check(repo_, 0, collect, &found, &count));
    EXPECT_TRUE(found.empty());
}

// Creates the Router `name` with the UUID {n} and an address made from n.
int32_t CreateRouter(ZELRV_Repository *repo, const std::string &name, int32_t n) {
    ZELRV_PropertyList *list = nullptr;
    ZELRV_PropertyList_Allocate(&list, 3);
    unsigned char uuid[16] = {};
    std::memcpy(uuid, &n, sizeof n);
    const std::string ip = "10.0." + std::to_string(n / 250) + "." + std::to_string(n % 250);
    ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
    ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(name.size()), name.c_str(), 0);
    ZELRV_PropertyList_Add(list, "ip_address", ZELRV_TYPE_STRING, static_cast<int32_t>(ip.size()), ip.c_str(), 0);
    const int32_t rc = ZELRV_Object_Create(repo, "Router", list);
    ZELRV_PropertyList_Free(&list);
    return rc;
}

// Names and addresses of every Router, in creation order.
std::vector<std::pair<std::string, std::string>> Routers(ZELRV_Repository *repo) {
    std::vector<std::pair<std::string, std::string>> out;
    ZELRV_ObjectList *list = nullptr;
    int32_t count = 0;
    if (ZELRV_ObjectList_Select(repo, "Router", nullptr, "name,ip_address", 0, &list, &count, 0, nullptr) != 0)
        return out;
    ZELRV_Object *object = nullptr;
    for (int32_t i = 0; i < count && ZELRV_Object_GetNext(list, &object, nullptr) != ZELRV_RC_END_OF_DATA; ++i) {
        char name[256], ip[256];
        ZELRV_ObjectProperty_CopyText(object, "name", 255, name);
        ZELRV_ObjectProperty_CopyText(object, "ip_address", 255, ip);
        out.emplace_back(name, ip);
    }
    ZELRV_ObjectList_Free(&list);
    return out;
}

// The server is stopped (every connection ended) and started again while a
// process creates objects on one connection, repeating what failed: while
// it is down the calls fail with 29 (or 54 for a commit whose answer was
// lost, after which the process looks whether the object is there), the
// same connection works once it is back, and every object is there once
// and whole.
TEST(ServerRestart, CallsFailClearlyWhileDownAndTheSessionWorksAfterwards) {
    if (!zelex_test::OnServer()) GTEST_SKIP() << "needs the test server";
    TempDir dir;
    const std::string script = ZELEX_PG_CLUSTER_SCRIPT;
    auto cluster = [&](const char *action) { return std::system((script + " " + action + " " + dir.path()).c_str()); };
    ASSERT_EQ(0, cluster("start"));
    struct Stop {
        std::function<int(const char *)> cluster;
        ~Stop() { cluster("stop"); }
    } stop{cluster};
    const std::string name = "host=" + dir.path() + " dbname=postgres user=postgres";
    ASSERT_EQ(0, ZELRV_Repository_Create(name.c_str()));
    {
        ZELRV_Kernel *kernel = nullptr;
        ZELRV_Repository *repo = nullptr;
        ASSERT_EQ(0, ZELRV_Kernel_Start("tests", &kernel, 0));
        ASSERT_EQ(0, ZELRV_Repository_Connect(kernel, name.c_str(), &repo, nullptr, nullptr));
        char error[256];
        EXPECT_EQ(0, ZELRV_Schema_LoadText(repo, kNetworkSchema, error, sizeof error)) << error;
        ZELRV_Repository_Disconnect(&repo);
        ZELRV_Kernel_Stop(&kernel);
    }

    constexpr int32_t kObjects = 300;
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    const pid_t pid = fork();
    if (pid == 0) {
        // Reports each object once it is known to be there (n >= 0) and
        // each failure (-code).
        close(fds[0]);
        ZELRV_Kernel *kernel = nullptr;
        ZELRV_Repository *repo = nullptr;
        if (ZELRV_Kernel_Start("writer", &kernel, 0) != 0 ||
            ZELRV_Repository_Connect(kernel, name.c_str(), &repo, nullptr, nullptr) != 0)
            _exit(100);
        auto report = [&](int32_t value) { return write(fds[1], &value, sizeof value) == sizeof value; };
        for (int32_t n = 0; n < kObjects; ++n) {
            const std::string object = "r" + std::to_string(n);
            int32_t rc = CreateRouter(repo, object, n);
            for (int attempt = 0; rc != 0 && attempt < 600; ++attempt) {
                if (!report(-rc)) _exit(101);
                if (rc != ZELRV_RC_DATABASE && rc != ZELRV_RC_SYSTEM_ERROR) _exit(102);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (rc == ZELRV_RC_SYSTEM_ERROR) {
                    // Unknown outcome: there already, or not at all.
                    ZELRV_ObjectCriteria *criteria = nullptr;
                    ZELRV_ObjectCriteria_Allocate(&criteria, 1);
                    ZELRV_ObjectCriteria_Add(criteria, "name", ZELRV_TYPE_STRING, static_cast<int32_t>(object.size()),
                                             object.c_str(), 0, 1);
                    ZELRV_ObjectList *list = nullptr;
                    int32_t count = 0;
                    rc = ZELRV_ObjectList_Select(repo, "Router", criteria, "name", 0, &list, &count, 0, nullptr);
                    ZELRV_ObjectList_Free(&list);
                    ZELRV_ObjectCriteria_Free(&criteria);
                    if (rc == 0 && count == 1) break;
                    if (rc != 0) {
                        rc = ZELRV_RC_DATABASE == rc ? rc : ZELRV_RC_SYSTEM_ERROR;
                        continue;
                    }
                }
                rc = CreateRouter(repo, object, n);
            }
            if (!report(n)) _exit(103);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a run that lasts past the restart
        }
        ZELRV_Repository_Disconnect(&repo);
        ZELRV_Kernel_Stop(&kernel);
        _exit(0);
    }
    close(fds[1]);
    int32_t value = 0, done = 0;
    std::set<int32_t> failures;
    bool restarted = false;
    while (read(fds[0], &value, sizeof value) == sizeof value) {
        if (value < 0) failures.insert(-value);
        if (value >= 0) done = value + 1;
        if (!restarted && done >= 100) {
            restarted = true;
            EXPECT_EQ(0, cluster("halt"));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_EQ(0, cluster("resume"));
        }
    }
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(kObjects, done);
    EXPECT_FALSE(failures.empty()) << "the writer never saw the server down";
    for (int32_t code : failures) EXPECT_TRUE(code == ZELRV_RC_DATABASE || code == ZELRV_RC_SYSTEM_ERROR) << code;

    ZELRV_Kernel *kernel = nullptr;
    ZELRV_Repository *repo = nullptr;
    ASSERT_EQ(0, ZELRV_Kernel_Start("tests", &kernel, 0));
    ASSERT_EQ(0, ZELRV_Repository_Connect(kernel, name.c_str(), &repo, nullptr, nullptr));
    const auto routers = Routers(repo);
    ASSERT_EQ(static_cast<size_t>(kObjects), routers.size());
    for (int32_t n = 0; n < kObjects; ++n) {
        EXPECT_EQ("r" + std::to_string(n), routers[static_cast<size_t>(n)].first);
        EXPECT_EQ("10.0." + std::to_string(n / 250) + "." + std::to_string(n % 250),
                  routers[static_cast<size_t>(n)].second);
    }
    ZELRV_Repository_Disconnect(&repo);
    ZELRV_Kernel_Stop(&kernel);
}

}  // namespace
}  // namespace moxrv_test
