# Every topic of the end-to-end suite adds what it needs in a file of its own.
file(GLOB E2E_TOPIC_CMAKE CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/e2e/cmake/*.cmake")
foreach(topic IN LISTS E2E_TOPIC_CMAKE)
    include("${topic}")
endforeach()
