# The skin reads its description with TinyXML (the legacy library, not tinyxml2).
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
target_link_libraries(tamboro-drum PRIVATE PkgConfig::TINYXML)
