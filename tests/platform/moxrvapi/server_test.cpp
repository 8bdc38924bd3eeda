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

}  // namespace
}  // namespace moxrv_test
