# The plug-in is loaded with dlopen as the engine loads it; libperl is linked
# for the baseline, which calls the plug-in's own interpreter directly.
tavik_use_perl(bench_${name})
target_link_libraries(bench_${name} PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(bench_${name} PRIVATE TAVIK_PLUGIN="$<TARGET_FILE:tavik>")
add_dependencies(bench_${name} tavik)
