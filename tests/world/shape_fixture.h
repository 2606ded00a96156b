// Collision shapes for the world's tests, as the level loader leaves them:
// the shape statics (cGame::s_shapeCount, s_shapeValues, s_shapePoints,
// s_shapeAngles, tables of N + 500 entries of which the first N are used)
// and, for each shape, its owner: an actor of type 2 in list 1, appended to
// the actor table, with the loader's 12-value record
//   type 2, id, x0, y0, flags 0x800, extra flags 2, animation 0,
//   value 7 the shape index, values 8 to 11 the bounding box relative to
//   point 0 widened by one pixel (left, top, width, height; pixels),
// run through initByType and given the box of that record.
//
// Points are given in world pixels; point 0 is the owner's position and
// the stored points are relative to it in 8.8. Segment angles are
// cGame::atan2 of the stored differences (the cosine table is installed).
//
// Ids continue the actor table's sequence (cGame::s_actorCount +
// cGame::s_actorIdBase), as the loader appends shape actors after the
// level's own: add the level's other actors first (ids from 1 up). With an
// empty table the first shape gets id 1.
#pragma once
#include <algorithm>
#include <vector>

#include "world/actor_fixture.h"

class ShapeTest : public ActorTest {
 protected:
  // A point in world pixels.
  struct Pt {
    jint x, y;
  };

  void SetUp() override {
    ActorTest::SetUp();
    installCosTable();
    cGame::s_shapeCount = 0;
    cGame::s_shapeValues = nullptr;
    cGame::s_shapePoints = nullptr;
    cGame::s_shapeAngles = nullptr;
  }

  // Stores shape N = cGame::s_shapeCount (the tables grow to N + 1 + 500
  // entries) and returns its index. No owner is made.
  static jint addShape(const std::vector<Pt>& points, jint value) {
    const jint index = cGame::s_shapeCount;
    growTables(index + 1 + 500);
    if (!cGame::s_shapeValues || !cGame::s_shapePoints || !cGame::s_shapeAngles) return index;
    const jint m = jint(points.size());
    IntArray* pts = IntArray::create(2 * m);
    cGame::s_shapePoints->set(index, pts);
    IntArray* angles = IntArray::create(m > 0 ? m - 1 : 0);
    cGame::s_shapeAngles->set(index, angles);
    EXPECT_NE(pts, nullptr);
    EXPECT_NE(angles, nullptr);
    if (!pts || !angles) return index;
    for (jint k = 0; k < m; ++k) {
      (*pts)[2 * k] = (points[size_t(k)].x - points[0].x) * 256;
      (*pts)[2 * k + 1] = (points[size_t(k)].y - points[0].y) * 256;
      if (k > 0)
        (*angles)[k - 1] = cGame::atan2((*pts)[2 * k] - (*pts)[2 * k - 2], (*pts)[2 * k + 1] - (*pts)[2 * k - 1]);
    }
    (*cGame::s_shapeValues)[index] = value;
    cGame::s_shapeCount = index + 1;
    return index;
  }

  // A shape and its owner (the loader's record, list 1, appended to the
  // actor table without a re-sort, initByType). Null when it could not be
  // made.
  static cActor* addShapeOwner(const std::vector<Pt>& points, jint value = 0) {
    if (points.empty()) return nullptr;
    const jint index = addShape(points, value);
    jint minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const Pt& p : points) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
    if (cGame::s_actorCount == 0 && cGame::s_actorIdBase <= 0) cGame::s_actorIdBase = 1;
    const jint id = cGame::s_actorCount + cGame::s_actorIdBase;
    const jint left = minX - points[0].x - 1, top = minY - points[0].y - 1;
    const jint width = std::max(maxX - minX + 2, 1), height = std::max(maxY - minY + 2, 1);
    ShortArray* rec =
        record({2, id, points[0].x, points[0].y, 0x800, cActor::kExtraFlagShape, 0, index, left, top, width, height});
    cActor* owner = cActor::createFromRecord(2, cActor::kListAll, rec);
    EXPECT_NE(owner, nullptr);
    if (!owner) return nullptr;
    EXPECT_TRUE(cGame::appendActor(owner));
    owner->initByType();
    setBoxPx(owner, left, top, left + width, top + height);
    owner->m_moveX = owner->m_moveY = 0;
    owner->updateWorldBox(0, 0, false);
    return owner;
  }

  // The shape index an owner carries (its record value 7).
  static jint shapeIndexOf(const cActor* owner) { return owner->recordValue(7); }

  // Overrides the stored angle of segment k of shape index.
  static void setSegmentAngle(jint index, jint k, jint angle) {
    auto* angles = static_cast<IntArray*>(cGame::s_shapeAngles->get(index));
    ASSERT_NE(angles, nullptr);
    ASSERT_LT(k, angles->m_length);
    (*angles)[k] = angle;
  }

  // The relative collision box in pixels, and the world box at the current
  // position and displacement.
  static void setBoxPx(cActor* a, jint l, jint t, jint r, jint b) {
    (*a->m_collisionBox)[0] = l * 256;
    (*a->m_collisionBox)[1] = t * 256;
    (*a->m_collisionBox)[2] = r * 256;
    (*a->m_collisionBox)[3] = b * 256;
    a->updateWorldBox(a->m_moveX, a->m_moveY, false);
  }

 private:
  // The three tables with at least size entries, the used ones kept.
  static void growTables(jint size) {
    IntArray* values = cGame::s_shapeValues;
    if (values && values->m_length >= size) return;
    IntArray* newValues = IntArray::create(size);
    cGame::s_shapeValues = newValues;  // rooted before the next allocation
    ObjectArray* newPoints = ObjectArray::create(0, size);
    ObjectArray* oldPoints = cGame::s_shapePoints;
    cGame::s_shapePoints = newPoints;
    ObjectArray* newAngles = ObjectArray::create(0, size);
    ObjectArray* oldAngles = cGame::s_shapeAngles;
    cGame::s_shapeAngles = newAngles;
    ASSERT_NE(newValues, nullptr);
    ASSERT_NE(newPoints, nullptr);
    ASSERT_NE(newAngles, nullptr);
    for (jint i = 0; i < cGame::s_shapeCount; ++i) {
      (*newValues)[i] = (*values)[i];
      newPoints->set(i, oldPoints->get(i));
      newAngles->set(i, oldAngles->get(i));
    }
  }
};
