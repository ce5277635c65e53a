# The layout tests look at the bundles as built: both exist once the core module is linked.
add_dependencies(${target} tamborocore)
