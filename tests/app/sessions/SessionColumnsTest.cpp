// The optional columns give way to the inspector and come back as they were.
#include "sessions/SessionColumns.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using C = SessionColumns::Column;
using V = SessionColumns::Visibility;

std::vector<V> optionalVisibility(const SessionColumns& columns) {
    std::vector<V> out;
    for (C column : SessionColumns::optional) out.push_back(columns.visibility(column));
    return out;
}

TEST(SessionColumns, InspectorHidesTheFourAndClosingRestoresWhatTheUserHad) {
    SessionColumns columns;
    columns.inspectorChanged(false);  // first shown with nothing inspected: nothing saved, nothing changes
    columns.setVisibility(C::active, V::hidden);
    columns.setVisibility(C::status, V::visible);

    columns.inspectorChanged(true);
    EXPECT_EQ(optionalVisibility(columns), std::vector<V>(4, V::hidden));
    EXPECT_TRUE(columns.isShown(C::session));

    columns.setVisibility(C::eligibility, V::visible);  // meddling while open is overwritten
    columns.inspectorChanged(true);                     // another row inspected: no change
    columns.inspectorChanged(false);
    EXPECT_EQ(optionalVisibility(columns), (std::vector<V>{V::automatic, V::automatic, V::hidden, V::visible}));
    EXPECT_FALSE(columns.hasSaved());
}

TEST(SessionColumns, FirstShownWithARowInspectedHidesAtOnce) {
    SessionColumns columns;
    columns.inspectorChanged(true);
    EXPECT_EQ(optionalVisibility(columns), std::vector<V>(4, V::hidden));
    columns.inspectorChanged(false);
    EXPECT_EQ(optionalVisibility(columns), std::vector<V>(4, V::automatic));
}

TEST(SessionColumns, TheSessionColumnCannotBeHidden) {
    SessionColumns columns;
    columns.setVisibility(C::session, V::hidden);
    EXPECT_TRUE(columns.isShown(C::session));
    EXPECT_FALSE(SessionColumns::hideable(C::session));
    EXPECT_EQ(SessionColumns::identifier(C::estimate), "estimate");
}

}  // namespace
}  // namespace vt
