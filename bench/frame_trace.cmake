# The benchmark reaches the frame's trace stream, so it links the frame's
# objects (not libzelex).
if(TARGET moxrvapi)
  target_link_libraries(bench_${name} PRIVATE zelex_frame moxrvapi)
else()
  set_target_properties(bench_${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
