# The opening tests start the shipped program on the factory kit, also through the desktop
# entry that scripts/install-desktop.sh makes.
add_dependencies(${target} tamborohost tamborocore tamboro-factory-kit)
