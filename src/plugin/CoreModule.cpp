// The core module. Its single export, PluginCoreCallback, joins it with the plug-in
// framework; until then the module only carries the libraries it is built from.
