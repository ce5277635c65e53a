# The end-to-end tests run the shipped programs: each topic adds what its tests need to be
# built first in a file of its own below cmake/.
file(GLOB E2E_TOPICS CONFIGURE_DEPENDS "${dir}/cmake/*.cmake")
foreach(topic IN LISTS E2E_TOPICS)
    include("${topic}")
endforeach()
