/*
 * Checks Transform::matrix() against hand-written 4×4 matrices and against one transformed point.
 * Each case lists its expected matrix column by column, as glm indexes them. The point test fixes
 * the order in which scale, rotation and translation are applied.
 */
#include "vexa_core/world/transform.hpp"

#include <gtest/gtest.h>

#include <glm/vec4.hpp>

namespace vexa_core::world {
namespace {

// √2/2 is both the sine and the cosine of 45°, so a quaternion with this value in y and w turns by
// 90° about y.
constexpr float half_sqrt2 = 0.70710677F;

// actual[column][row] is glm's column-major access, and expected uses the same first index, so
// each inner brace of a case is one column. Every element is reported on its own, with the case,
// column and row.
void expect_matrix(const glm::mat4& actual, const float (&expected)[4][4], const char* name) {
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      EXPECT_NEAR(actual[column][row], expected[column][row], 1e-6F) << name << " column " << column << " row " << row;
    }
  }
}

TEST(TransformMatrix, ColumnsByHand) {
  struct Case {
    const char* name;
    Transform transform;
    float columns[4][4];
  };
  // The braces of a quaternion list x, y, z, w. With y = w = √2/2, column 0 is (1 − 2y², 0, −2wy)
  // = (0, 0, −1). In the last case, with y = w = 1, the same terms give −1 and −2.
  const Case cases[] = {
      {"identity", Transform{}, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
      {"scale 2 on x doubles column 0 only",
       Transform{{}, {}, {2, 1, 1}},
       {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
      {"translation fills column 3",
       Transform{{1, 2, 3}, {}, {1, 1, 1}},
       {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}},
      {"quarter turn about y sends +x to -z",
       Transform{{}, {0, half_sqrt2, 0, half_sqrt2}, {1, 1, 1}},
       {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}},
      // (0, 1, 0, 1) is not normalised: yy = 2 and wy = 2 enter as they are.
      {"quaternion is used without normalising",
       Transform{{}, {0, 1, 0, 1}, {1, 1, 1}},
       {{-1, 0, -2, 0}, {0, 1, 0, 0}, {2, 0, -1, 0}, {0, 0, 0, 1}}},
  };
  for (const auto& c : cases) expect_matrix(c.transform.matrix(), c.columns, c.name);
}

// Scaling x by 2 before the turn is what puts the point two units along −z rather than one, before
// the translation adds (1, 2, 3).
TEST(TransformMatrix, ScalesThenRotatesThenTranslates) {
  const Transform transform{{1, 2, 3}, {0, half_sqrt2, 0, half_sqrt2}, {2, 1, 1}};
  // (1, 0, 0) scaled to (2, 0, 0), turned to (0, 0, -2), moved to (1, 2, 1).
  const glm::vec4 moved = transform.matrix() * glm::vec4(1, 0, 0, 1);
  EXPECT_NEAR(moved.x, 1.0F, 1e-6F);
  EXPECT_NEAR(moved.y, 2.0F, 1e-6F);
  EXPECT_NEAR(moved.z, 1.0F, 1e-6F);
  // w stays exactly 1 because the bottom row of the matrix is (0, 0, 0, 1).
  EXPECT_FLOAT_EQ(moved.w, 1.0F);
}

}  // namespace
}  // namespace vexa_core::world
