/*
 * Skips a node's body by default, or scans it for listed fields.
 */
#include "import3d/VrmlNode.h"

#include "import3d/VrmlField.h"
#include "import3d/VrmlReader.h"

void VrmlNode::ReadFields()
{
    SkipVrmlBody(reader);
}

void VrmlNode::ScanFields(std::span<const VrmlFieldDesc> fields)
{
    ScanVrmlFields(reader, fields);
}
