# The host's engine library is linked only into the host and its tests.
target_link_libraries(${target} PRIVATE tamboro-host)
