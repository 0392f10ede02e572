#pragma once

// The extension process entry: records the launch arguments, loads the principal widget bundle and runs the
// system's side of it, which here is the stand-in widget host driven by the command line (WidgetHost).
// Returns the process exit status.
int NSExtensionMain(int argc, char** argv);
