// sql.h - repository files seen through SQLite itself: for tests that damage
// a file, write what the store would refuse, or hold its write lock, by
// other means than the store.
#ifndef ZELEX_TEST_SUPPORT_SQL_H
#define ZELEX_TEST_SUPPORT_SQL_H

#include <filesystem>
#include <string>

struct sqlite3;

namespace zelex_test {

// Runs the statements of `sql` on the database file `path`; gives the first
// column of the first row of the last statement that returned rows, "" when
// none did, "(error)" when a statement failed.
std::string SqlValue(const std::filesystem::path &path, const std::string &sql);

// Adds the classes PREFIX1 .. PREFIX<count> to the repository file `path`
// with direct SQL, in one transaction: PREFIX1 derives from `base`, each
// further class from the one before, each with its superclass's properties
// and an object table like its superclass's.  For catalogues far larger than
// loading a schema would make quickly.  Returns false when a statement failed.
bool AddClassChain(const std::filesystem::path &path, const std::string &base, const std::string &prefix, int count);

// Holds the write lock of the database file `path` (BEGIN IMMEDIATE on a
// connection of its own) from construction until Release or destruction.
class WriteLock {
public:
    explicit WriteLock(const std::filesystem::path &path);
    ~WriteLock() { Release(); }
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

    bool held() const { return held_; }
    // Ends the transaction (nothing was written) and closes the connection.
    void Release();

private:
    sqlite3 *db_ = nullptr;
    bool held_ = false;
};

}  // namespace zelex_test

#endif  // ZELEX_TEST_SUPPORT_SQL_H
