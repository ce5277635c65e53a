# The host engine's rings are exercised here too.
target_link_libraries(${target} PRIVATE tamboro-host)
