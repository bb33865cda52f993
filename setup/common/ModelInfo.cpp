/*
 * Gives both programs the kModels record that the shared index selects.
 */
#include "setup/common/ModelInfo.h"

int currentModelIndex = 0;

const ModelInfo& CurrentModel()
{
    return kModels[currentModelIndex];
}
