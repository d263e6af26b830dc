/*
 * Checks a new property's defaults, that setting a name marks the model changed while adding
 * attachments does not, and what an attachment index past the end gives.
 */
#include "model/testing/model_fixture.h"

namespace vt::modeltest {
namespace {

using PropertyTest = ModelTest;

TEST_F(PropertyTest, NewPropertyAndItsFlaggedSetters) {
    auto p = std::make_shared<Property>();
    EXPECT_EQ(p->propertyType(), 0);
    EXPECT_FALSE(p->hidden());
    EXPECT_EQ(p->name(), "");
    EXPECT_EQ(p->level(), nullptr);
    EXPECT_EQ(p->attachmentCount(), 0);
    EXPECT_EQ(p->oType(), "PROPERTY");

    // Clears the flag so the later checks see only what the property's own calls do.
    cube->setChangesMade(false);
    p->addAttachment("spec.doc");
    p->addAttachment("spec.doc");
    EXPECT_EQ(p->attachmentCount(), 2);
    EXPECT_FALSE(model::changesMade());

    p->setName("Opening date (local)");
    EXPECT_EQ(p->name(), "Opening date _local_");
    EXPECT_TRUE(model::changesMade());

    for (int32_t type : {0, 65, int32_t(VERSION_)}) {
        p->setPropertyType(type);
        EXPECT_EQ(p->propertyType(), type);
    }
    // With two attachments, index 3 yields an empty string and records a trap number.
    EXPECT_EQ(p->attachmentAt(3), "");
    EXPECT_EQ(lastTrapNumber(), err::SubscriptOutOfRange);
}

}  // namespace
}  // namespace vt::modeltest
