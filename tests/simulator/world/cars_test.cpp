// The cars' action without a window: the user car chosen by the trainee's
// record, the information panel's texts, the driver by the cabin hardware,
// the car's place and the cameras tied to it, and what a slave leaves out.
#include <gtest/gtest.h>

#include "hostile_files.h"
#include "test_util.h"

#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <manipulators/KVO_dr_MAN.h>
#include <manipulators/KVO_vm_MAN.h>
#include <roadnet/StateRecorder.h>
#include <roadnet/VornStreetManager.h>
#include <scene/StartCodec.h>
#include <vorncar/CarInputHandler.h>
#include <vorncar/CarKeyboardEventHandler.h>
#include <vorncar/G25UserDriver.h>
#include <vorncar/GlobalCarSimState.h>
#include <vorncar/VornCarManager.h>

#include "demo_install.h"
#include "world/CarCreation.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

// Gives the raw bytes of the 32-bit integers in the machine's own byte order, so {0, 2, 4, 6,
// 31248} becomes a file body of 20 bytes. The string copies the bytes before v goes away.
std::string record(std::vector<std::int32_t> v) {
  return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 4);
}

std::string textOf(VornHUD* hud, const std::string& name) {
  osgText::Text* t = hud->getText(name);
  return t ? t->getText().createUTF8EncodedString() : "<none>";
}

// Finds the first handler in the view's list that is a T or derives from it, or null. The view
// keeps the reference; the caller just borrows the pointer.
template <class T>
T* handlerOf(osgViewer::View& view) {
  for (const auto& h : view.getEventHandlers())
    if (auto* found = dynamic_cast<T*>(h.get())) return found;
  return nullptr;
}

// A process of its own on a copy of the demo installation: the world's
// roots, the main view with the driving camera and the free view, and an
// information panel in mode 1.
class Cars : public DemoTownCars {
 protected:
  // fresh() is kept apart from SetUp so that a test with a table can call it again for each row.
  void SetUp() override {
    DemoTownCars::SetUp();
    fresh();
  }

  // A new process state: car manager, run state, world and views.
  void fresh(VornCluster* c = nullptr) {
    // This has to come first, because the lines below write into world->w and must reach the new
    // state.
    freshWorld(c);
    freeView = new KVO_vm_MAN(2);
    panel = new VornHUD;
    WorldState& w = world->w;
    w.viewManipulator = freeView.get();
    w.infoPanelHud = panel.get();
    w.parm->infoMode = 1;
    w.parm->infoX = 20;
    w.parm->infoRowH = 18;
    // The rows go down by 22 from 700: row 0 stands at 700, row 15 at 370 and row 30 at 40.
    // PanelTextsByName works out the same heights.
    for (int i = 0; i < 31; ++i) w.parm->infoRowY[i] = 700 - 22 * i;
    // Starts from what here() gives and then fixes two of its answers, so that the devices of the
    // machine running the test do not change the result. A test that needs other answers sets them
    // after fresh(), which overwrites them, and before create().
    hardware = CarHardware::here();
    hardware.deviceCount = [] { return std::size_t{0}; };
    hardware.keyboardOnly = [] { return false; };
  }

  // Hands over the world state and the hardware as they stand, so whatever a test changes in them
  // has to be changed before this call.
  void create(int count = 0) { createCars(world->w, viewer.get(), count, hardware); }
  VornCarEntity* car() const { return world->w.userCar.get(); }
  // The model name of the physics tells which car folder was loaded; "none" stands for no car at
  // all.
  std::string carName() const { return car() ? car()->getPhysics()->getModelName() : "none"; }

  osg::ref_ptr<KVO_vm_MAN> freeView;
  osg::ref_ptr<VornHUD> panel;
  CarHardware hardware;
};

// Tries both lookups inside their tables and beyond the ends. An index outside 0 to 6 must give an
// empty string and not null, which EXPECT_STREQ tells apart.
TEST(CarChoice, FoldersAndLevelWords) {
  const char* folders[] = {"v2107blu", "mini__01", "mini__02", "vw____01", "vw____02", "6mazda01", "6mazda02"};
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(folders[i], userCarFolder(i));
  for (int i : {-1, 7, 100}) EXPECT_STREQ("", userCarFolder(i)) << i;

  // Level 1 is the one row where the second argument changes the wording. The last row writes the
  // smallest int as a subtraction because 2147483648 does not fit an int before the minus is
  // applied.
  const struct {
    int level;
    const char *moving, *other;
  } words[] = {
      {1, "только учебный автомобиль", "нулевое"},
      {2, "минимальное", "минимальное"},
      {3, "ниже среднего", "ниже среднего"},
      {4, "среднее", "среднее"},
      {5, "выше среднего", "выше среднего"},
      {6, "большое", "большое"},
      // Outside the table: never a read past it.
      {0, "ниже среднего", "ниже среднего"},
      {7, "ниже среднего", "ниже среднего"},
      {-2147483647 - 1, "ниже среднего", "ниже среднего"},
  };
  for (const auto& c : words) {
    EXPECT_STREQ(c.moving, levelWord(c.level, true)) << c.level;
    EXPECT_STREQ(c.other, levelWord(c.level, false)) << c.level;
  }
}

// The record is five integers: the car index, the levels of moving cars, parked cars and
// pedestrians, and the tag 31248. So {4, 6, 2, 1, 31248} picks vw____02 and shows "большое",
// "минимальное" and "нулевое".
TEST_F(Cars, TheTraineeRecordChoosesTheCarAndTheLevelTexts) {
  // The truck's folder (the demo has one; otherwise the default car's files
  // under its name).
  if (!kvo::isDirectory(root() + "/vornData/vornCarData/usercars/vodez4350"))
    std::filesystem::copy(root() + "/vornData/vornCarData/usercars/defaultCar",
                          root() + "/vornData/vornCarData/usercars/vodez4350");
  // The level word is appended straight to its label, so the two spaces after each colon are part
  // of the text compared. The word in below is what all three lines show when no record is used.
  const std::string moving = "Количество движущихся машин:  ", parked = "Количество запаркованных машин:  ",
                    walkers = "Количество пешеходов:  ", below = "ниже среднего";
  // A message is expected where a file is there but its length or tag is wrong; an absent file and
  // the truck's run stay silent. The random bytes have the right length of 20 and fail by their
  // tag. Their length is given outright because a zero byte among them would end a plain string
  // early.
  const struct {
    const char* what;
    std::string file;  // "kwb09.out"; "-" none
    bool truck;
    const char* car;
    std::string a01, a02, a03;
    bool said = false;  // message 7: the file holds no record of ours
  } cases[] = {
      {"index 0", record({0, 2, 4, 6, 31248}), false, "v2107blu", "минимальное", "среднее", "большое"},
      {"index 1", record({1, 1, 1, 1, 31248}), false, "mini__01", "только учебный автомобиль", "нулевое", "нулевое"},
      {"index 2", record({2, 5, 5, 5, 31248}), false, "mini__02", "выше среднего", "выше среднего", "выше среднего"},
      {"index 3", record({3, 3, 3, 3, 31248}), false, "vw____01", below, below, below},
      {"index 4", record({4, 6, 2, 1, 31248}), false, "vw____02", "большое", "минимальное", "нулевое"},
      {"index 5", record({5, 4, 4, 4, 31248}), false, "6mazda01", "среднее", "среднее", "среднее"},
      {"index 6", record({6, 2, 2, 2, 31248}), false, "6mazda02", "минимальное", "минимальное", "минимальное"},
      // No car of its own, the record's levels still shown.
      {"index 7", record({7, 6, 5, 4, 31248}), false, "defaultCar", "большое", "выше среднего", "среднее"},
      {"levels outside the table", record({0, 0, 7, -9, 31248}), false, "v2107blu", below, below, below},
      {"wrong tag", record({2, 6, 6, 6, 31247}), false, "defaultCar", below, below, below, true},
      {"short record", record({2, 6, 6, 6}), false, "defaultCar", below, below, below, true},
      {"random bytes", std::string("\x93\x07\xfe\x11\x80\x00\x42\x9a\x33\xc4\x01\x7f\x5e\x22\x0b\xe8\xa1\x3d\x66\x19", 20),
       false, "defaultCar", below, below, below, true},
      {"no record", "-", false, "defaultCar", below, below, below},
      // The truck reads no record.
      {"truck", record({2, 6, 6, 6, 31248}), true, "vodez4350", below, below, below},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a new state the flags, the panel's texts and the car of the row before would still
    // be there and could satisfy the checks.
    fresh();
    // Takes away the file of the row before, so that a row with "-" really runs without one.
    std::filesystem::remove(root() + "/kwb09.out");
    if (c.file != "-") put("kwb09.out", c.file);
    // The truck is chosen by this flag and not by the record, so it has to be set before create().
    world->w.is_relief = c.truck;
    testing::internal::CaptureStderr();
    create();
    const std::string err = testing::internal::GetCapturedStderr();
    // The message number and the file name with its reason must both be present to count as said.
    // A silent row passes when at least one of them is absent.
    EXPECT_EQ(err.find("message 7: ") != std::string::npos && err.find("kwb09.out (no whole record") != std::string::npos,
              c.said)
        << err;
    // The checks below go through the car. A failure here leaves the whole test and not just this
    // row.
    ASSERT_NE(nullptr, car());
    EXPECT_EQ(c.car, carName());
    EXPECT_TRUE(world->w.user_car_made);
    EXPECT_TRUE(world->w.infoTextsShown);
    EXPECT_EQ(moving + c.a01, textOf(panel.get(), "a01"));
    EXPECT_EQ(parked + c.a02, textOf(panel.get(), "a02"));
    EXPECT_EQ(walkers + c.a03, textOf(panel.get(), "a03"));
    // Of all the rows just the truck's expects its physics to be blocked after creation.
    EXPECT_EQ(c.truck, car()->getPhysics()->isBlocked());
  }
}

// The record is valid and names index 2, so the choice itself succeeds and the fallback has to
// happen when the chosen folder turns out to be gone.
TEST_F(Cars, AChosenFolderWithoutACarFallsBackToTheDefaultCar) {
  std::filesystem::remove_all(root() + "/vornData/vornCarData/usercars/mini__02");
  put("kwb09.out", record({2, 4, 4, 4, 31248}));
  create();
  ASSERT_NE(nullptr, car());
  EXPECT_EQ("defaultCar", carName());
  // The replacement must also be registered as the manager's user car, not just be held by the
  // world state.
  EXPECT_EQ(car(), VornCarManager::instance()->getUserCar());
}

TEST_F(Cars, PanelTextsByName) {
  create();
  const osg::Vec4 green(0, 1, 0, 1), yellow(1, 1, 0, 1), cyan(0, 1, 1, 1), magenta(1, 0, 1, 1), white(1, 1, 1, 1);
  // The number in a name is also its row, so a10 is expected at 700 - 22 * 10 = 480. The level
  // texts a01 to a03 are left to the record test above.
  const struct {
    const char* name;
    int row;
    std::string text;
    osg::Vec4 colour;
  } texts[] = {
      {"a00", 0, "Исходные параметры", green},
      {"a05", 5, "Текущий режим:", cyan},
      {"a06", 6, "осмотр автомобиля (для вкл/выкл движения введите с клавиатуры букву а)", yellow},
      {"a07", 7, "управление мышкой: левая клавиша-вперед, правая-назад,  средняя-повороты на месте", yellow},
      {"a08", 8, "с клавиатыры: левая стрелка-наклон вниз, правая-наклон вверх,  Backspace-выровнять", yellow},
      {"a10", 10, "Предупреждение:", magenta},
      {"a11", 11, "в данном режиме пространство движения ограничено областью вокруг автомобиля.", yellow},
      {"a14", 14, std::string(75, '~'), white},
      {"a15", 15, "Для перехода к режиму вождения введите с клавиатуры цифру 2", yellow},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.text, textOf(panel.get(), t.name));
    osgText::Text* text = panel->getText(t.name);
    // textOf copes with a missing text, but the colour, place and height below need the object
    // itself.
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(t.colour, text->getColor());
    EXPECT_FLOAT_EQ(20.f, text->getPosition().x());
    EXPECT_FLOAT_EQ(700.f - 22.f * t.row, text->getPosition().y());
    EXPECT_FLOAT_EQ(18.f, text->getCharacterHeight());
  }
  // These rows stay as gaps between the blocks of text. The names must not exist at all, which is
  // stricter than holding an empty text.
  for (const char* unused : {"a04", "a09", "a12", "a13"}) EXPECT_FALSE(panel->hasText(unused)) << unused;
}

TEST_F(Cars, NoPanelOrAnotherModeShowsNoText) {
  // Modes 0 and 2 keep the panel and change the mode; mode 1 keeps the mode that shows texts and
  // takes the panel away.
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    fresh();
    world->w.parm->infoMode = mode;
    // Clears the world's pointer alone. The fixture holds its own reference, so the panel lives on
    // and the checks below can look into it.
    if (mode == 1) world->w.infoPanelHud = nullptr;
    create();
    EXPECT_FALSE(world->w.infoTextsShown);
    for (const char* name : {"a00", "a01", "a05", "a15"}) EXPECT_FALSE(panel->hasText(name)) << name;
  }
}

TEST_F(Cars, TheDriverFollowsTheCabinHardware) {
  // Empty files with the names of the calibration programs are enough, so their presence alone
  // decides. The rows with two programs fix the order: CalibM03 goes before CalibCOM, CalibF01
  // before CalibU4M, and CalibU4M before CalibCOM. A program also wins over a counted device, and
  // a keyboard-only run overrides both.
  const struct {
    const char* what;
    std::vector<const char*> programs;
    bool keyboardOnly;
    std::size_t devices;
    const char* printed;
    const char* driver;  // "none", "cabin", "wheel"
    bool keyboard;
  } cases[] = {
      {"nothing", {}, false, 0, "", "none", true},
      {"wheel", {}, false, 2, "", "wheel", false},
      {"Dalsk before the trainer", {"CalibM03.exe", "CalibCOM.exe"}, false, 1, "Dalsk driver\n", "cabin", false},
      {"Dalsk last program", {"CalibM05.exe"}, false, 0, "Dalsk driver\n", "cabin", false},
      {"Halvet", {"CalibF01.exe", "CalibU4M.exe"}, false, 0, "Halvet driver\n", "cabin", false},
      {"trainer usb", {"CalibU4M.exe", "CalibCOM.exe"}, false, 0, "Trener usb driver\n", "cabin", false},
      {"trainer com", {"CalibCOM.exe"}, false, 1, "Trener com driver\n", "cabin", false},
      {"keyboard only", {"CalibM01.exe"}, true, 1, "", "none", true},
      // Another name or another case is not a calibration program.
      {"other names", {"CalibM06.exe", "calibcom.exe"}, false, 0, "", "none", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    for (const char* p : c.programs) put(p, "");
    // Both functions refer to c and so are good for this row alone; fresh() replaces them at the
    // start of the next one.
    hardware.keyboardOnly = [&] { return c.keyboardOnly; };
    hardware.deviceCount = [&] { return c.devices; };
    // Capturing starts after fresh(), so that the text compared is what create() prints.
    testing::internal::CaptureStdout();
    create();
    const std::string out = testing::internal::GetCapturedStdout();
    // Removed within the row, so that the next one finds its own programs and no others.
    for (const char* p : c.programs) std::filesystem::remove(root() + "/" + p);

    ASSERT_NE(nullptr, car());
    // Each line must appear exactly when the row names it, so announcing a second driver as well
    // would fail the row.
    for (const char* line : {"Dalsk driver", "Halvet driver", "Trener usb driver", "Trener com driver"})
      EXPECT_EQ(std::string(c.printed).find(line) != std::string::npos, out.find(line) != std::string::npos)
          << line;
    VornDriver* driver = car()->getDriver();
    // A null driver is "none" and a G25UserDriver is "wheel"; a driver of another type counts as
    // "cabin", without telling the cabins apart. The printed line does that.
    const std::string kind = !driver ? "none" : dynamic_cast<G25UserDriver*>(driver) ? "wheel" : "cabin";
    EXPECT_EQ(c.driver, kind);
    // The car and its physics must share one driver. Without a driver both sides are null.
    EXPECT_EQ(static_cast<osg::Referenced*>(driver), car()->getPhysics()->getCarDriver());
    auto* keys = handlerOf<CarKeyboardEventHandler>(*view);
    ASSERT_NE(nullptr, keys);
    // The handler is installed in every row, but it is enabled just in those where no driver was
    // made.
    EXPECT_EQ(c.keyboard, keys->isKeyboardEnabled());
  }
}

TEST_F(Cars, ThePrimaryPlacesTheCarAndTiesTheCamerasToIt) {
  // With the wheel the keyboard leaves the gearbox as placing set it.
  hardware.deviceCount = [] { return std::size_t{1}; };
  create(0);
  WorldState& w = world->w;
  VornCarManager* manager = VornCarManager::instance();
  ASSERT_NE(nullptr, car());
  // Being the user car and having a place in the manager's list are separate results of the
  // creation, so both are checked.
  EXPECT_EQ(car(), manager->getUserCar());
  EXPECT_GE(manager->getCarIndex(car()), 0);
  EXPECT_EQ("UserCar", car()->getShell()->getName());
  EXPECT_EQ(VornCarState::USER_CAR, car()->getPhysics()->getCarState()->getCarMode());
  EXPECT_FALSE(car()->getState()->isAutoGearBox());
  EXPECT_TRUE(car()->getPhysics()->isCollisionActive());
  // Follows the scene graph link by link: modelNode holds the manager and the manager holds the
  // cars group. With either link gone the cars would not hang below modelNode.
  EXPECT_TRUE(manager->containsNode(manager->getCarsGroup()));
  EXPECT_TRUE(w.modelNode->containsNode(manager));

  // At the start position the demo gives (on the avenue, facing east),
  // moved across the street to the kerb when the streets are known.
  ASSERT_GE(manager->getNumHomePositions(), 1u);
  const osg::Vec3f home = manager->getHomePositions()[0];
  EXPECT_NEAR(-150.0, home.x(), 1e-4);
  // The move to the kerb goes across the street, which runs along x, so y gets 3 units of room
  // while x must stay where the file put it.
  EXPECT_NEAR(-8.5, home.y(), 3.0);
  const osg::Vec3f p = car()->getPhysics()->getPosition();
  EXPECT_NEAR(home.x(), p.x(), 1e-3);
  EXPECT_NEAR(home.y(), p.y(), 1e-3);
  // Turning the x axis by the car's rotation gives the direction it faces. The vector has length
  // 1, so an x of 1 leaves y and z near 0, which is due east.
  const osg::Vec3d ahead = car()->getPhysics()->getRotation() * osg::Vec3d(1, 0, 0);
  EXPECT_NEAR(1.0, ahead.x(), 1e-6);

  // The free view behind the car's right: c = p + ahead, eye = c + 4 *
  // (right - ahead); the confinement keeps it 0.8 above the body.
  const osg::Vec3d right(ahead.y(), -ahead.x(), 0.0);
  // Facing east, ahead is (1, 0) and right is (0, -1). The eye is then expected at home + (1 - 4,
  // -4), that is 3 behind the start position and 4 to its right.
  const osg::Vec3d eye = freeView->getMatrix().getTrans();
  EXPECT_NEAR(home.x() + ahead.x() + 4.0 * (right.x() - ahead.x()), eye.x(), 1e-3);
  EXPECT_NEAR(home.y() + ahead.y() + 4.0 * (right.y() - ahead.y()), eye.y(), 1e-3);
  EXPECT_NEAR(car()->getShell()->getPosition().z() + 0.8, eye.z(), 1e-3);

  // The driving camera and the free view must be tied to the same shell, so that both follow one
  // car.
  EXPECT_EQ(car()->getShell(), drive->getCar());
  EXPECT_EQ(Cabin, drive->getViewMode());
  EXPECT_EQ(w.mainHud, drive->getHUD());
  EXPECT_EQ(w.sceneModel, drive->getRsr());
  EXPECT_EQ(car()->getShell(), freeView->getCar());

  EXPECT_NE(nullptr, handlerOf<CarKeyboardEventHandler>(*view));
  EXPECT_NE(nullptr, handlerOf<CarInputHandler>(*view));

  // Handing the panel to the driving camera is a step of its own; after it the camera must hold
  // the very panel of the world state.
  linkInfoPanel(w);
  EXPECT_EQ(panel.get(), drive->getInfoPanelHUD());
}

// More start positions than the nine the plan editor places: the drive
// takes every one, in the file's order, and a restart reaches the last.
TEST_F(Cars, EveryStartPositionOfTheFileIsOneToStartFrom) {
  kvo1make::StartFile f;
  // Eleven records 10 apart, from x = -150 to x = -50, so that each position can be told by its x
  // alone.
  for (int i = 0; i < 11; ++i) f.records.push_back({-150.0f + 10.0f * static_cast<float>(i), -8.5f, 0.0});
  put("Scene000.kvo0", kvo1make::encodeStartFile(f));
  create(0);
  VornCarManager* manager = VornCarManager::instance();
  // Asserted before the loop and the restart, which use indices up to 10.
  ASSERT_EQ(manager->getNumHomePositions(), 11u);
  for (std::size_t i = 0; i < 11; ++i) EXPECT_NEAR(f.records[i].x, manager->getHomePositions()[i].x(), 1e-4) << i;
  // Positions count from 0, so 10 is the last of the eleven.
  manager->reInit(10);
  EXPECT_EQ(manager->getPositionNum(), 10u);
  // Compared with the manager's list and not with the file, because the move to the kerb may
  // change y.
  const osg::Vec3f p = car()->getPhysics()->getPosition();
  EXPECT_NEAR(manager->getHomePositions()[10].x(), p.x(), 1e-3);
  EXPECT_NEAR(manager->getHomePositions()[10].y(), p.y(), 1e-3);
}

TEST_F(Cars, ANightRunLightsTheUserCarAndTheTraffic) {
  // The run by day comes first and must show none of the lights, so the night checks cannot pass
  // on something that is always there.
  for (bool night : {false, true}) {
    SCOPED_TRACE(night);
    fresh();
    // Set before create(), which is where the lights are expected to be made.
    world->w.parm->night = night;
    create();
    VornCarManager* manager = VornCarManager::instance();
    EXPECT_EQ(night, manager->getUserLight1() != nullptr);
    EXPECT_EQ(night, manager->getUserLight2() != nullptr);
    EXPECT_EQ(night, manager->isCompCarsLighstEnabled());
    if (night) {
      // Looked up at night alone; the run by day claims nothing about the uniform or the state
      // set.
      EXPECT_NE(nullptr, world->modelNode->getStateSet()->getUniform("userCarLight"));
    }
  }
}

TEST_F(Cars, OutsideTheDrivingRunNoInputHandler) {
  // The fixture's own run mode gives both handlers, as the placing test shows. With 3 the keyboard
  // handler must stay and just the input handler be left out.
  world->w.runMode = 3;
  create();
  EXPECT_NE(nullptr, handlerOf<CarKeyboardEventHandler>(*view));
  EXPECT_EQ(nullptr, handlerOf<CarInputHandler>(*view));
}

TEST_F(Cars, ASlaveAddsTheCarButNeitherDrivesNorPlacesIt) {
  // Declared before the world that uses the slave is built; that world has to go before they are
  // closed.
  VornCluster primary, slave;
  ASSERT_TRUE(pairOnLoopback(primary, slave, vorn::Role::Slave));
  // Replaces the world made by SetUp with one that belongs to the slave.
  fresh(&slave);
  // A slave reads no start positions: without the file it goes on.
  std::filesystem::remove(root() + "/Scene000.kvo0");
  // A calibration program and a device are both on hand, so a missing driver comes from the role
  // and not from missing hardware.
  put("CalibCOM.exe", "");
  hardware.deviceCount = [] { return std::size_t{1}; };
  testing::internal::CaptureStdout();
  create();
  const std::string out = testing::internal::GetCapturedStdout();

  ASSERT_NE(nullptr, car());
  EXPECT_GE(VornCarManager::instance()->getCarIndex(car()), 0);
  EXPECT_EQ(nullptr, car()->getDriver());
  // The word stands in all four lines the hardware test knows, so one search rules out each of
  // them.
  EXPECT_EQ(std::string::npos, out.find("driver"));
  // Only the rain handler, which every process has.
  ASSERT_EQ(1u, view->getEventHandlers().size());
  EXPECT_EQ(world->w.rainHandler.get(), view->getEventHandlers().front().get());
  // The car still stands at the origin in x and y, as nobody has placed it; z is left open.
  EXPECT_EQ(0.f, car()->getPhysics()->getPosition().x());
  EXPECT_EQ(0.f, car()->getPhysics()->getPosition().y());
  // Not a master: the cameras are not tied to the car.
  EXPECT_EQ(nullptr, drive->getCar());
  // The world was given a pointer to the slave cluster, so it is taken down first and the
  // connection closed after it.
  world.reset();
  slave.close();
  primary.close();
}

using CarsDeathTest = Cars;

// Without a start position the run ends, saying why: a missing file as
// missing (message 1), one that is there but refused as refused (5), one
// that holds no position as holding none (7).
TEST_F(CarsDeathTest, StartPositionsMissingRefusedOrEmptyEndTheRun) {
  // In this style the child process starts the test program anew and runs this test up to the
  // death check, instead of going on from a plain fork, which is unreliable when other threads are
  // running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // make gets the path of the start file with nothing there and plants the row's case. said is a
  // regular expression, hence the escaped brackets.
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* said;
  } cases[] = {
      {"missing", [](const std::string&) {}, "message 1: .*Scene000.kvo0"},
      {"empty", [](const std::string& p) { kvotest::writeText(p, ""); }, "message 7: .*Scene000.kvo0 \\(no usable"},
      // The short record dropped: no position is left.
      {"a record cut short", [](const std::string& p) { kvotest::writeText(p, "\x01\x02\x03"); },
       "message 7: .*Scene000.kvo0 \\(no usable"},
      {"a FIFO", [](const std::string& p) { kvotest::plant(p, kvotest::NotAFile::Fifo); },
       "message 5: .*Scene000.kvo0 \\(is no regular file\\)"},
      {"a folder", [](const std::string& p) { kvotest::plant(p, kvotest::NotAFile::Folder); },
       "message 5: .*Scene000.kvo0 \\(is no regular file\\)"},
      {"a link to a device", [](const std::string& p) { kvotest::plant(p, kvotest::NotAFile::DevZero); },
       "message 5: .*Scene000.kvo0 \\(is no regular file\\)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to clear whatever the row before planted, which may be a FIFO, a folder or a link and
    // not just a file.
    kvotest::removeAny(root() + "/Scene000.kvo0");
    c.make(root() + "/Scene000.kvo0");
    // create() runs in a child process, so the world here stays untouched and the next row can use
    // it without fresh(). Both the exit code 2 and the message on stderr must match.
    EXPECT_EXIT(create(), testing::ExitedWithCode(2), c.said);
  }
}

}  // namespace
