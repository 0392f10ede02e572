/*
 * Gives the spot widget's configuration intent its title and the spot parameter's metadata, which
 * sets only a title.
 */
#include "widget-extension/widget/SelectSpotIntent.h"

Foundation::LocalizedStringResource SelectSpotIntent::title() {
    return "Select Fishing Spot";
}

AppIntents::IntentParameterMetadata SelectSpotIntent::spotParameter() {
    AppIntents::IntentParameterMetadata parameter;
    parameter.title = "Spot";
    return parameter;
}
