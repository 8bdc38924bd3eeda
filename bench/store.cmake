find_package(SQLite3 REQUIRED)
target_link_libraries(bench_${name} PRIVATE moxrvapi SQLite::SQLite3)
