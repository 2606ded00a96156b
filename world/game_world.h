// cGameWorld: the game canvas's statics and static operations that belong
// to the world (the actor table, the hero and the other actors the game
// keeps at hand, the camera's actor, the published behaviour tables). It is
// a base of cGame, so cGame::s_actors and cGame::getActorById name these
// members. Game thread only; every static is emptied by clearStatics at
// the runtime's start and end, and the references are collector roots.
#pragma once
#include "runtime/types.h"

class IntArray;
class Object;
class ObjectArray;
class cActor;
class cHero;

struct cGameWorld {
  // Entries of the actor table.
  static constexpr jint kActorTableSize = 650;

  // ------------------------------------------------------ actor table
  // cActor[650]: entries 0 .. s_actorCount - 1 in ascending id order, the
  // rest null.
  static ObjectArray* s_actors;
  static jint s_actorCount;
  // Id of the last entry minus the count plus 1.
  static jint s_actorIdBase;

  // ---------------------------------------------- actors at hand
  static cHero* s_hero;
  // The player's actor on the real-time levels (type 14).
  static cActor* s_altPlayer;
  static cActor* s_type21Actor;
  // The actor the camera follows, and the request that the next camera
  // step jumps to its target.
  static cActor* s_cameraActor;
  static jboolean s_cameraSnap;
  // The sprite in a slot of the level sprite table (cGame::s_levelSprites);
  // null when the slot is outside the table or holds no sprite.
  static class Bsprite* levelSprite(jint slot);

  // ------------------------------------------------ options, tables
  // Difficulty option: 1 or 2.
  static jint s_difficulty;
  // The behaviour tables (ObjectArray of 31 tables of short[5] rows), once
  // published; null before.
  static ObjectArray* s_behaviourTables;
  // 64 bits: bit k set when slot k of the level sprite table is needed.
  static jlong s_usedSpriteSlots;

  // ------------------------------------------ actor table operations
  // Sorts entries from index from to the end by id (exchange sort) and
  // recomputes s_actorIdBase; nothing changes in an empty table.
  static void sortActorsById(jint from);
  // The actor with that id, or null (ids of 0 and below give null).
  static cActor* getActorById(jint id);
  // Takes the actor out of the table (entries count - 1 down to 1 are
  // searched) and, found or not, out of all five lists.
  static void removeActor(cActor* actor);
  // Empties the table and the five lists; forgets the hero, the alternative
  // player and the type 21 actor.
  static void clearActorTable();
  // Appends an actor at entry s_actorCount; false (logged, nothing
  // changed) when the table is missing or full.
  static bool appendActor(cActor* actor);

  // ---- behaviour states and messages (actor_state.cpp)
  // Camera mode: 0 follow; 1 moved by a cinematic's camera track; 2
  // released again (follows like 0).
  static jint s_cameraMode;
  // The camera-zone actor in control of the camera target; null none.
  static cActor* s_cameraZone;
  // The two statics above to 0 and null, and the address of the reference
  // among them for the root table.
  static void clearStateStatics();
  static Object** const* stateStaticRoots(jint* count);

  // ---- animation and paint (actor_paint.cpp)
  // The background (key) colour of rendered frames, and the size in pixels
  // of the scaled frames' destination buffer.
  static constexpr jint kFrameKeyColour = 0xFF00FF;
  static constexpr jint kScaledFrameBufferSize = 40960;
  // The scaled-frame caches: per animation frame of sprite slot 14's
  // animation 0, its pixels (int[w x h]) and info record (int[3]: key
  // colour, w, h), null for a frame that could not be rendered; and the
  // same for slot 16's animations 0 to 2 (Object[3] of such arrays).
  static ObjectArray* s_frameCache14Pixels;
  static ObjectArray* s_frameCache14Info;
  static ObjectArray* s_frameCache16Pixels;
  static ObjectArray* s_frameCache16Info;
  // The scaled frame's destination, int[40960] (made by the level
  // loading on the real-time levels); its size is cGame::s_scaledFrameSize.
  static IntArray* s_scaledFrameBuffer;
  // The text screens' wrapped text and line table, and the scroll position
  // the loading screen and the scrolling text object share.
  static class String* s_wrappedText;
  static class ShortArray* s_textLines;
  static jint s_loadingStep;
  // Vertical bob of tile layers 2 to 4 on levels 5 and 6, pixels.
  static jint s_layerBobY;

  // Renders an animation frame of sprite into the ASprite work buffer as
  // ARGB pixels on the key colour; returns the info record
  // (cGame::s_scaledFrameInfo = {key colour, w, h}), or null when there is
  // no such frame or it is larger than the work buffer (nothing drawn).
  static IntArray* renderFrameToRGB(class Bsprite* sprite, jint anim, jint aframe);
  // Fills the two caches from the loaded sprites of slots 14 and 16 (a slot
  // not loaded leaves its cache empty).
  static void buildScaledFrameCaches();
  // A copy of the frame scaled by scale (8.8) into s_scaledFrameBuffer,
  // mirrored by flags (1 x, 2 y), its size into cGame::s_scaledFrameSize.
  // Kind 19 and 20 take their frames from the caches (a frame without an
  // entry is rendered), other kinds render the frame. false when nothing
  // was produced: no frame, an output size of 0, or one whose pixels
  // reach the buffer's size.
  static jboolean paintScaledFrame(jint kind, class Bsprite* sprite, jint anim, jint aframe, jint x, jint y,
                                   jint flags, jint scale);
  // Image::getRGB of the w x h region at (x, y) into rgb at offset with
  // scanlength between rows.
  static void getImageRGB(class javax_microedition_lcdui_Image* image, IntArray* rgb, jint offset, jint scanlength,
                          jint x, jint y, jint w, jint h);
  // The statics above: emptied, and their references as roots.
  static void clearPaintStatics();
  static Object** const* paintStaticRoots(jint* count);

  // ---- motion and geometry (actor_motion.cpp, actor_geometry.cpp)
  // View tests of world boxes (8.8, edges included) against the camera's
  // view rectangle cGame::s_viewRect; false for a missing box or view.
  // The box overlaps the view.
  static bool isBoxInView(IntArray* box);
  // The box overlaps the view widened by margin (8.8) on every side.
  static bool isBoxNearView(IntArray* box, jint margin);
  // View top < box bottom and box top < view bottom + 480 px (x is not
  // tested): the paint pass's test on the real-time levels.
  static bool isBoxInViewBand(IntArray* box);

  // ---- collision shapes (actor_shapes.cpp)
  // The level's shapes, in tables of N + 500 entries whose first N =
  // s_shapeCount are used: each shape's value bits, its points (int[]: x,
  // y pairs in 8.8 relative to point 0) and its segment angles (int[]).
  static jint s_shapeCount;
  static IntArray* s_shapeValues;
  static ObjectArray* s_shapePoints;
  static ObjectArray* s_shapeAngles;
  // The point found by the last intersectSegments that returned 1.
  static jint s_intersectX;
  static jint s_intersectY;
  // 1 and the point when segment (x1, y1)-(x2, y2) meets segment (x3,
  // y3)-(x4, y4), edges included; 0 when they do not meet; -1 when they
  // are collinear. Products and quotients in 64 bits.
  static jint intersectSegments(jint x1, jint y1, jint x2, jint y2, jint x3, jint y3, jint x4, jint y4);
  // Shape index's points, angles and value: null, null and 0 when index
  // is not one of the loaded shapes or its table entry is missing.
  static IntArray* shapePoints(jint index);
  static IntArray* shapeAngles(jint index);
  static jint shapeValue(jint index);
  // The statics of this section: emptied, and their references as roots.
  static void clearShapeStatics();
  static Object** const* shapeStaticRoots(jint* count);

  // Every static above to 0 or null.
  static void clearWorldStatics();
  static Object** const* worldStaticRoots(jint* count);

  // ---- update pass (actor_update.cpp)
  // The trigger pulse of a destroyed weak point, and its frames so far.
  static jboolean s_triggerPulse;
  static jint s_triggerPulseFrames;
  // Tests of cGame::s_level.
  static bool isLevel8();
  static bool isLevel8Or9();
  static bool isLevel5Or6();
  // The two statics above to 0.
  static void clearUpdateStatics();

  // ---- camera (camera.cpp)
  // Where the camera wants its top-left corner (world pixels), its speed
  // and per-step speed limits (pixels per step), and its bounds: 0 to
  // world width - 640 and 0 to world height - 480.
  static jint s_cameraTargetX;
  static jint s_cameraTargetY;
  static jint s_cameraSpeedX;
  static jint s_cameraSpeedY;
  static jint s_cameraMaxSpeedX;
  static jint s_cameraMaxSpeedY;
  static jint s_cameraMinX;
  static jint s_cameraMaxX;
  static jint s_cameraMinY;
  static jint s_cameraMaxY;
  // The level's size in world pixels (the background parallax reads the
  // width, the bob of levels 5 and 6 the height).
  static jint s_worldWidth;
  static jint s_worldHeight;
  // Shake offsets (pixels), the alternating sign (0 no shake) and the ms
  // before a new shake may start.
  static jint s_shakeX;
  static jint s_shakeY;
  static jint s_shakeSign;
  static jint s_shakeTimer;
  // One camera step: follow (or snap to) the target, shake, clamp, the
  // view rectangle, the bob of levels 5 and 6 and the tile layers' scroll.
  static void updateCamera();
  // The target and the speed limits from the followed actor; with no
  // followed actor the target stays.
  static void updateCameraTarget();
  // Starts a shake unless one runs or the last one's duration has not run
  // out.
  static void startCameraShake(jint amplitude, jint durationMs);
  // The statics of this section to 0.
  static void clearCameraStatics();

  // ---- level loading (level_load.cpp)
  // The level's actor records as read from its pack (entry 0): records of
  // a signed count byte n (1 to 127) and n 16-bit little-endian values.
  static class ByteArray* s_levelActorData;
  // Rebuilds the actor table and the five lists from s_levelActorData and
  // restarts s_usedSpriteSlots. Reading stops (logged, earlier records
  // kept) at a count byte below 1, a cut record or a full table.
  static void loadLevelActors();
  // Reads the level's entry of the shape pack (pool text 152) and stores
  // its shapes with their type-2 actors (appended, no re-sort). An entry
  // that cannot be read leaves no shapes, the tables empty (logged).
  static void loadCollisionShapes();
  // The shapes of one shape entry (null: unreadable). Negative N or V
  // give no shapes; reading stops (logged, earlier shapes kept) at a cut
  // record, M < 1, more than 8191 segments, a box that does not fit the
  // 16-bit record or a full table. Returns the shapes stored.
  static jint loadShapesFromEntry(class ByteArray* entry);
  // The tile-set sprites of the level's layers 0, 2, 3 and 4 into
  // cGame::s_tileSets from the open tile-set pack (pool text 144), by the
  // level's s_levelLayerEntries; layers naming the same entry share one
  // sprite (layer 3 layer 2's, layer 4 layer 2's or else layer 3's).
  static void loadLevelTilesets();
  // Restarts the current level from the data in memory: scene and level
  // state reset, cinematics reset, actors and shapes rebuilt and set up,
  // one world step, then the next camera step snaps to its target.
  static void restartLevel(jboolean fromCheckpoint);
  // The sprite slots the loaded cinematics' kind-3 tracks need (set by
  // loadCinematics); loadLevelActors keeps them in s_usedSpriteSlots.
  static jlong s_cinematicSpriteSlots;
  // The statics of this section: emptied, and their references as roots.
  static void clearLevelLoadStatics();
  static Object** const* levelLoadStaticRoots(jint* count);

  // ---- world step (world_step.cpp)
  // One world step: level clock, activation, update and animation of the
  // active actors, cinematics, camera, gun energy. Returns 0 (nothing reads it).
  static jint updateLevel();

  // ---- level reset (level_reset.cpp)
  // The HUD shows the submarine's time left.
  static jboolean s_timerShown;
  // Resets the per-level statics: pulses, followed actors and held
  // references, hero statics, layer motion, view, camera, flags, level
  // counters, then the camera bounds: with clearBounds both maxima 0,
  // otherwise the world size again (the motion constants on real-time
  // levels, else tile layer 3's pixel size) and maxima = size - view.
  static void resetLevelState(jboolean clearBounds);
  // The statics of this section and cActor::s_doorEffect: emptied, and
  // the reference as a root.
  static void clearLevelResetStatics();
  static Object** const* levelResetStaticRoots(jint* count);

  // ---- level layers (level_layers.cpp)
  // The tile-set entry of a level's tile layer 0..4; -1 when the level
  // lacks the layer (or the table is missing).
  static jint levelLayerEntry(jint level, jint layer);
  // The current level has tile layer layer.
  static bool levelHasLayer(jint layer);
  // A tile layer's params record, null when the tile system has not set the
  // layer up; and one of its values, 0 then.
  static IntArray* tileLayerParams(jint layer);
  static jint tileLayerParam(jint layer, jint param);

  // ---- cinematics data (cinematics.cpp)
  // Operand bytes that follow a command's opcode in a cinematic step; 0
  // for an opcode without operands.
  static jint cinematicOperandSize(jint opcode);
  // Per cinematic, all of one length (the cinematics loaded): the id
  // (short[]), the tracks (Object[] of byte[][]: each track's record from
  // its kind byte to the end of its last step, then a 2-byte little-endian
  // cursor), the frame counter (short[]: -1 never started, -2 stopped, 0
  // or more the frame that runs next) and the flags (byte[]: bit 0
  // running, bit 2 stopped at least once).
  static class ShortArray* s_cinematicIds;
  static ObjectArray* s_cinematicTracks;
  static class ShortArray* s_cinematicFrames;
  static class ByteArray* s_cinematicFlags;
  // Running cinematics after the last run.
  static jint s_blockingCinematics;
  // Parses a level's cinematics entry. A negative count is none; data cut
  // short keeps the cinematics read whole before it (one log line); kind-3
  // sprite slots 0..40 are added to s_usedSpriteSlots, others refused
  // (logged, the track kept). Frame counters -1, flags 0.
  static void loadCinematics(class ByteArray* data);
  static void loadCinematics(const uint8_t* data, jint length);
  // The number of cinematics loaded.
  static jint cinematicCount();
  // New frame counters (all -1) and flags (all 0).
  static void resetCinematicStates();
  // Index of the cinematic with that id in load order, -1 when none.
  static jint findCinematicIndex(jint id);
  // Stops a started cinematic: releases its camera and actors.
  static void stopCinematic(jint index);
  static void clearCinematicStatics();
  static Object** const* cinematicStaticRoots(jint* count);

  // ---- cinematics running (cinematics_run.cpp)
  // Starts cinematic index from frame 0 (nothing while the hero exists with
  // energy below 1): camera tracks take the camera (mode 1), kind-2 tracks
  // hold their actor (flag 0x40000000, message 28), kind-3 tracks spawn a
  // run-time actor showing their sprite slot and hold it in its place.
  static void startCinematic(jint index);
  // One frame of every started cinematic: keys, interpolated motion and the
  // commands of the frame; a cinematic with nothing left stops. Returns the
  // number of cinematics that ran.
  static jint runCinematics();
  // Per cinematic a short[] of its tracks' sprite slots as loaded: the
  // slot of a kind-3 track, -1 for the other kinds. A running kind-3 track
  // holds its actor's id in the target field; the stop and the reset write
  // the slot back from here.
  static ObjectArray* s_cinematicSlots;
  // The loaded slot of track t of cinematic index; -1 when there is none.
  static jint cinematicKeptSlot(jint index, jint t);

  // ---- activation and scene paint (activation.cpp, scene_paint.cpp)
  // The background (tile layer 0) is painted once into the off-screen
  // image s_backdropImage (480 x 640, its Graphics s_backdropGraphics) and
  // that image is drawn every frame; s_backdropBuffered (cGame) says so,
  // recomputed every frame. s_backdropDirty: the image must be painted.
  // s_backdropHidden: paint black in place of the background.
  static class javax_microedition_lcdui_Image* s_backdropImage;
  static class javax_microedition_lcdui_Graphics* s_backdropGraphics;
  static jboolean s_backdropDirty;
  static jboolean s_backdropHidden;
  // The ring backdrop of the real-time levels: its phase, the template's
  // ARGB pixels (width x height), the alpha ramp (int[306]) and the image
  // in use (the images per phase bucket are cGame::s_ringCache).
  static jint s_ringPhase;
  static IntArray* s_ringTemplate;
  static jint s_ringWidth;
  static jint s_ringHeight;
  static IntArray* s_ringRamp;
  static class javax_microedition_lcdui_Image* s_ringImage;
  // Entries of the ring's alpha ramp, and the ring's phase buckets.
  static constexpr jint kRingRampSize = 306;
  static constexpr jint kRingBuckets = 10;

  // The activation pass of the world step: list 2 rebuilt from the actors
  // of list 1 near the view; actors flagged 0x80 and near ones activated,
  // far ones and near ones held with 0x8000000 deactivated.
  static void updateActivation();
  // The activation pass's near test: a shape actor's world box against
  // the view widened by 1200 px, other actors by the city-block distance
  // of their position from the view centre (< 1200 px).
  static bool isActorNearView(cActor* a);
  // Activates the level actor with that id (not a shape, not spawned) and
  // returns it; otherwise starts the cinematic with that id when it is not
  // running, and returns null.
  static cActor* enableById(jint id);
  // Deactivates the level actor with that id (removing it when final) and
  // returns it; null when there is none (nothing changes).
  static cActor* disableById(jint id, jboolean final);
  // One frame of the level scene into cGame::s_graphics: background, tile
  // layers 0, 2, 3, the ring backdrop and messages of the real-time
  // levels, the actors, tile layer 4.
  static void paintLevel();
  // The ring backdrop (real-time levels; called by paintLevel).
  static void paintRingBackdrop();
  // Repaints the tiles of layers 2 and 3 of the front zone's cells over
  // the hero into g.
  static void paintSceneryOverHero(cActor* hero, class javax_microedition_lcdui_Graphics* g);
  // Index of the cell of tile layer 3 at world pixel (x, y); -1 outside
  // its map or when the level has no layer 3.
  static jint getTileIndexAt(jint x, jint y);
  // The statics of this section: emptied, and their references as roots.
  static void clearSceneStatics();
  static Object** const* sceneStaticRoots(jint* count);

  // ---- triggers and pick-ups (triggers.cpp)
  // Whether value lies between a and b, bounds included, whichever of the
  // two is the larger.
  static bool isBetween(jint a, jint b, jint value);
  // Game text id, or null (the empty text) when id is not one of the
  // loaded texts (nothing is raised).
  static class String* levelText(jint id);

  // ---- hero messages (hero_messages.cpp)
  // Set when the hero finishes the level by itself (the level skip of the
  // hidden mode, the end of state 136): the gameplay state then opens no
  // in-game menu. Game thread only.
  static jboolean s_pauseRequested;
  // The static above to 0.
  static void clearHeroMessageStatics();
};
