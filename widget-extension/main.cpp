// The widget extension's process entry: the extension main hands control to the widget host with the bundle.
#include "widget-extension/forecast-client/BrookwiseAPI.h"
#include "widget-extension/widget/BrookwiseWidgetBundle.h"

int main(int argc, char** argv) {
    BrookwiseAPI::useBaseURLFromEnvironment();
    return BrookwiseWidgetBundle::main(argc, argv);
}
