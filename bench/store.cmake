find_package(SQLite3 REQUIRED)
target_link_libraries(bench_${name} PRIVATE zelex moxrvapi SQLite::SQLite3)
