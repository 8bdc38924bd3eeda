find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
target_link_libraries(bench_${name} PRIVATE zelex moxrvapi PkgConfig::LIBPQ)
target_compile_definitions(bench_${name} PRIVATE ZELEX_PG_CLUSTER_SCRIPT="${PROJECT_SOURCE_DIR}/tests/support/pg_cluster.sh")
