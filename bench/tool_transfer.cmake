target_link_libraries(bench_${name} PRIVATE moxrvapi)
target_compile_definitions(bench_${name} PRIVATE ZELEX_TOOL_PATH="$<TARGET_FILE:zelex_tool>"
                           ZELEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_${name} zelex_tool)
