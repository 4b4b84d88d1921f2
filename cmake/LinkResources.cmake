# Links every top-level entry of the source resources folder into the build's
# resources folder, so files the program writes (config/, caches) stay in the build.
file(MAKE_DIRECTORY ${DST})
# Links whose source went away (a resource moved) are dropped.
file(GLOB old_links RELATIVE ${DST} ${DST}/*)
foreach(e IN LISTS old_links)
  if(IS_SYMLINK ${DST}/${e} AND NOT EXISTS ${DST}/${e})
    file(REMOVE ${DST}/${e})
  endif()
endforeach()
file(GLOB entries RELATIVE ${SRC} ${SRC}/*)
foreach(e IN LISTS entries)
  if(e STREQUAL "config" OR e MATCHES "^\\.")
    continue()
  endif()
  if(NOT EXISTS ${DST}/${e})
    file(CREATE_LINK ${SRC}/${e} ${DST}/${e} SYMBOLIC)
  endif()
endforeach()
