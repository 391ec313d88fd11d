// The promotion window and its configuration, against a loopback HTTP server in the test process:
// the language choice with the "en" fallback, the private cache (hits, size changes), the failures
// that must leave nothing behind and show nothing, the window itself, and the start-up without an
// address that must make no network object at all.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/AdvImageView.h"
#include "app/AppDelegate.h"
#include "app/MWHttpGet.h"
#include "app/MWXMLParser.h"
#include "app/MainWndView.h"
#include "app/PromotionController.h"
#include "app/ui/AppTestSupport.h"
#include "app/ui/LoopbackServer.h"

namespace {

using apptest::LoopbackServer;

// The encoded bytes are what the tests serve, announce as a size and compare with the cached file.
// The format is named because a buffer has no file name whose suffix could choose it.
QByteArray Png(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// One language element: its keys in order ("PictureR", value, ...).
QString LanguageElement(const QString& name, const QStringList& keysAndValues) {
  // Each key becomes a child element of the language: "en" with {"WebURLR", "u"} gives
  // <en><WebURLR>u</WebURLR></en>. Values go in unescaped, so a value holding & or < would turn
  // into markup.
  QString xml = "<" + name + ">";
  // The bound i + 1 keeps both indexes of a pair in range; a key without a value at the end of the
  // list is dropped.
  for (int i = 0; i + 1 < keysAndValues.size(); i += 2)
    xml += "<" + keysAndValues[i] + ">" + keysAndValues[i + 1] + "</" + keysAndValues[i] + ">";
  return xml + "</" + name + ">";
}

// An empty string gives a well-formed document whose root holds no language, which the tests use
// as a configuration without a promotion.
QByteArray ConfigXml(const QString& elements) {
  return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xmlRoot>" + elements + "</xmlRoot>\n").toUtf8();
}

// Every file below `dir` (relative paths), folders left out.
QStringList FilesBelow(const QString& dir) {
  QStringList files;
  // Hidden and system files are listed too, so a leftover temporary file with a leading dot would
  // also make a test fail. A folder that does not exist gives an empty list.
  QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(dir).relativeFilePath(it.next());
  // The iterator promises no order, and the callers compare whole lists.
  files.sort();
  return files;
}

// Fixture with a temporary root that holds the user's file "x" and, once something creates it, the
// folder "cache". run() starts a controller on these folders and the scoped settings and collects
// in `shown` what it displays; the checks then compare `shown`, the server's request counts and
// the files on disk.
class PromotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The switch is static and so outlives the fixture; TearDown turns it off again so that later
    // tests start with loopback http refused.
    MWHttpGet::SetAllowLoopbackHttpForTesting(true);
    ASSERT_TRUE(m_root.isValid());
    // A file of the user's beside the cache folder: nothing may touch it.
    QFile keep(m_root.filePath("x"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("keep");
  }
  void TearDown() override {
    MWHttpGet::SetAllowLoopbackHttpForTesting(false);
    SetConfigInfo({});
  }

  QString cacheDir() const { return m_root.filePath("cache"); }

  // A picture file in the cache folder, for showing the window directly.
  QString writePicture(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(cacheDir());
    const QString path = QDir(cacheDir()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  // One start of the promotion over a fresh main view; waits until it has nothing more to do.
  std::unique_ptr<PromotionController> run(const QString& address, const QStringList& languages = {"en-US"}) {
    // The address has to be in the settings before start(), which gets no address as an argument.
    settings.settings.SetString(PromotionController::kAddressKey, address.toStdString());
    // A second run() in the same test replaces the host widget and deletes the earlier one.
    m_host = std::make_unique<QWidget>();
    auto controller = std::make_unique<PromotionController>(m_host.get());
    // Without a parent the unique_ptr is the sole owner. As a child of m_host the controller would
    // also be deleted by that widget, a second time.
    controller->setParent(nullptr);
    controller->setCacheDirectory(cacheDir());
    controller->setPreferredLanguages(languages);
    // Connected before start() so that no signal is missed. The lambda writes to the fixture's
    // `shown`, so the returned controller must not outlive the fixture.
    QObject::connect(controller.get(), &PromotionController::promotionShown,
                     [this](const QString& path, const QString& link) { shown.push_back({path, link}); });
    controller->start();
    // The server lives in this same process, so the wait has to keep the event loop running; a
    // blocking wait would leave the requests unanswered. After 15 seconds the check fails, but the
    // controller is still returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->state() == PromotionController::kEnded; }, 15000));
    return controller;
  }

  // Nothing beside the cache folder but the user's file, untouched.
  void expectNothingOutsideCache() {
    QStringList outside;
    for (const QString& file : FilesBelow(m_root.path()))
      if (!file.startsWith("cache/")) outside << file;
    // The exact comparison fails both for an extra file and for a missing "x". A picture name such
    // as "../x", joined to the cache folder, would land on exactly this file.
    EXPECT_EQ(outside, QStringList{"x"});
    QFile keep(m_root.filePath("x"));
    ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
    EXPECT_EQ(keep.readAll(), QByteArray("keep"));
  }

  apptest::ScopedSettings settings;
  std::vector<std::pair<QString, QString>> shown;

 private:
  QTemporaryDir m_root;
  std::unique_ptr<QWidget> m_host;
};

// The "de" element carries only the link, so the first case passes only if missing keys are filled
// in from "en" one by one: the link comes from "de", PictureR and imagesizeR from "en". A choice
// of one whole element would leave the German user without a picture.
TEST_F(PromotionTest, PicksTheUserLanguageWithEnglishFallbackAndCachesUnderAHashedName) {
  struct Case {
    const char* name;
    QStringList languages;
    const char* link;
  };
  const Case cases[] = {
      {"German user: link from de, picture and size from en", {"de-DE"}, "https://example.com/de"},
      {"unlisted language falls back to en", {"fr-FR", "it"}, "https://example.com/en"},
      {"no preferred language", {"en-GB"}, "https://example.com/en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    // Each case starts without a cache, so exactly one picture download is expected in each.
    QDir(cacheDir()).removeRecursively();
    LoopbackServer server;
    ASSERT_TRUE(server.isListening());
    const QByteArray picture = Png(400, 300, QColor(200, 40, 90));
    server.serve("/promo/banner.png", picture);
    server.serve("/config.xml",
                 ConfigXml(LanguageElement("en", {"WebURLR", "https://example.com/en", "PictureR", server.url("/promo/banner.png"),
                                                  "imagesizeR", QString::number(picture.size())}) +
                           LanguageElement("de", {"WebURLR", "https://example.com/de"})));
    auto controller = run(server.url("/config.xml"), c.languages);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, QString(c.link));
    // The expected path is computed from the picture's address by the controller's own function.
    // The check on the folder below then shows that this one file is its whole content, with no
    // temporary file left beside it.
    const QString expectedPath = PromotionController::CachePathFor(cacheDir(), QUrl(server.url("/promo/banner.png")));
    EXPECT_EQ(shown[0].first, expectedPath);
    EXPECT_EQ(FilesBelow(cacheDir()), QStringList{QFileInfo(expectedPath).fileName()});
    QFile cached(expectedPath);
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    EXPECT_EQ(cached.readAll(), picture);
    // Qt keeps permissions as hexadecimal digits for owner, user, group and others, so 0x0077
    // selects group and others. An owner-only folder, 0x7700, gives 0; group read, 0x0040, would
    // give a non-zero result.
    EXPECT_EQ(QFileInfo(cacheDir()).permissions() & 0x0077, 0) << "the cache folder is the user's alone";
    EXPECT_EQ(server.requests("/config.xml"), 1);
    EXPECT_EQ(server.requests("/promo/banner.png"), 1);
    QDialog* window = controller->advWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(window->windowTitle(), "BriskPDF");
    // The picture fits the screen, so it is shown unscaled and the window has exactly its 400 by
    // 300 size.
    EXPECT_EQ(window->size(), QSize(400, 300));
    expectNothingOutsideCache();
  }
}

// One server serves all the steps, and its request counts add up over them: an unchanged count
// after a run means that the cached file was used or nothing was needed. The steps build on each
// other through the cache folder and the settings, so their order matters.
TEST_F(PromotionTest, CachedPictureIsShownWithoutSecondDownloadAndANewSizeDownloadsAgain) {
  LoopbackServer server;
  ASSERT_TRUE(server.isListening());
  const QByteArray first = Png(400, 300, QColor(20, 120, 200));
  auto configFor = [&](const QByteArray& picture) {
    return ConfigXml(LanguageElement("en", {"WebURLR", "https://example.com/", "PictureR", server.url("/p.png"), "imagesizeR",
                                            QString::number(picture.size())}));
  };
  server.serve("/p.png", first);
  server.serve("/c.xml", configFor(first));

  // The returned controller is destroyed at the end of this statement, and its window with it.
  // That must not count as the user closing the window, or the next run would find "Show Adv" set
  // to NO and show nothing.
  run(server.url("/c.xml"));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(server.requests("/p.png"), 1);

  // Cached with the announced size, "Show Adv" missing: shown from the cache.
  run(server.url("/c.xml"));
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(server.requests("/c.xml"), 2);
  EXPECT_EQ(server.requests("/p.png"), 1);

  // Seen ("Show Adv" NO): nothing shown, nothing downloaded.
  settings.settings.SetBool("Show Adv", false);
  run(server.url("/c.xml"));
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(server.requests("/p.png"), 1);

  // The announced size changes: the cached file is replaced and shown although it was seen.
  const QByteArray second = Png(320, 200, QColor(10, 160, 60));
  // A change is noticed by the announced size. If both pictures happened to encode to the same
  // number of bytes, the cached one would still count as current and the step would test nothing.
  ASSERT_NE(second.size(), first.size());
  server.serve("/p.png", second);
  server.serve("/c.xml", configFor(second));
  run(server.url("/c.xml"));
  // "Show Adv" was set to false above and the test has not set it back, so the third showing comes
  // from the new size alone.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(server.requests("/p.png"), 2);
  QFile cached(shown.back().first);
  ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
  EXPECT_EQ(cached.readAll(), second);
  // The address is the same, so the new picture takes the place of the old file.
  EXPECT_EQ(FilesBelow(cacheDir()).size(), 1);

  // A picture at another address replaces the cached one.
  server.serve("/q.png", first);
  // The new address has its own cache path, so the old file is not simply overwritten; the list
  // check below proves that it was removed.
  server.serve("/c.xml", ConfigXml(LanguageElement("en", {"WebURLR", "https://example.com/", "PictureR", server.url("/q.png"), "imagesizeR",
                                                          QString::number(first.size())})));
  run(server.url("/c.xml"));
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(server.requests("/q.png"), 1);
  EXPECT_EQ(FilesBelow(cacheDir()), QStringList{QFileInfo(shown.back().first).fileName()});
  expectNothingOutsideCache();
}

// Each case runs against its own server and must end with no window, no signal and no file in the
// cache folder. The expected number of picture requests tells where the refusal happens: 0 means
// before anything is asked of the network, 1 means after the answer was seen.
TEST_F(PromotionTest, FailuresAndHostileAddressesLeaveNothingAndShowNothing) {
  const QByteArray picture = Png(400, 300, QColor(90, 90, 90));
  struct Case {
    const char* name;
    // Sets up the server; returns the configuration address.
    std::function<QString(LoopbackServer&)> setUp;
    // Requests beyond the one for the configuration.
    int pictureRequests;
  };
  // Serves a configuration that is well formed and complete, so a case built with it can fail only
  // through its picture address, the announced size or the answer for the picture.
  auto config = [&](LoopbackServer& s, const QString& pictureAddress, qint64 size) {
    s.serve("/c.xml", ConfigXml(LanguageElement("en", {"WebURLR", "https://example.com/", "PictureR", pictureAddress, "imagesizeR",
                                                       QString::number(size)})));
    return s.url("/c.xml");
  };
  const std::vector<Case> cases = {
      {"configuration 404", [&](LoopbackServer& s) { return s.url("/missing.xml"); }, 0},
      {"picture 404", [&](LoopbackServer& s) { return config(s, s.url("/gone.png"), picture.size()); }, 1},
      {"error status with a body of the announced size",
       [&](LoopbackServer& s) {
         // The body is the valid picture with the announced size, so only the status can be the
         // reason for the refusal. The redirect and partial content cases work the same way.
         s.serve("/p.png", LoopbackServer::Response{500, picture, -1});
         return config(s, s.url("/p.png"), picture.size());
       },
       1},
      {"redirect answered instead of the picture",
       [&](LoopbackServer& s) {
         s.serve("/p.png", LoopbackServer::Response{302, picture, -1});
         return config(s, s.url("/p.png"), picture.size());
       },
       1},
      {"partial content status",
       [&](LoopbackServer& s) {
         s.serve("/p.png", LoopbackServer::Response{206, picture, -1});
         return config(s, s.url("/p.png"), picture.size());
       },
       1},
      {"body longer than announced, no length header",
       [&](LoopbackServer& s) {
         // Without a length header the excess shows only while the body arrives, so the limit has
         // to hold during reading. The next case sends the header, where the excess is already
         // known before the body.
         s.serve("/p.png", LoopbackServer::Response{200, picture + QByteArray(200000, 'z'), -2});
         return config(s, s.url("/p.png"), picture.size());
       },
       1},
      {"length header over the announced size",
       [&](LoopbackServer& s) {
         s.serve("/p.png", picture + QByteArray(5000, 'z'));
         return config(s, s.url("/p.png"), picture.size());
       },
       1},
      {"body shorter than announced",
       [&](LoopbackServer& s) {
         s.serve("/p.png", picture.left(picture.size() / 2));
         return config(s, s.url("/p.png"), picture.size());
       },
       1},
      {"not a picture",
       [&](LoopbackServer& s) {
         // The length matches the announcement exactly, so the size check passes and the decoding
         // has to refuse it.
         s.serve("/p.png", QByteArray(picture.size(), 'A'));
         return config(s, s.url("/p.png"), picture.size());
       },
       1},
      {"announced size over the cap",
       [&](LoopbackServer& s) {
         s.serve("/p.png", picture);
         // The picture itself is small and served normally; the announced number alone must stop
         // the download, hence 0 requests.
         return config(s, s.url("/p.png"), PromotionController::kMaxPictureBytes + 1);
       },
       0},
      {"configuration over its cap",
       [&](LoopbackServer& s) {
         s.serve("/p.png", picture);
         QByteArray big = ConfigXml(LanguageElement("en", {"WebURLR", "https://example.com/", "PictureR", s.url("/p.png"), "imagesizeR",
                                                           QString::number(picture.size())}));
         // The filler alone is as long as the cap, so the whole document is over it whatever the
         // elements add.
         big.append("<!--" + QByteArray(PromotionController::kMaxConfigBytes, '-') + "-->");
         s.serve("/c.xml", LoopbackServer::Response{200, big, -2});
         return s.url("/c.xml");
       },
       0},
      {"picture name ../x", [&](LoopbackServer& s) { return config(s, "../x", picture.size()); }, 0},
      {"empty picture name", [&](LoopbackServer& s) { return config(s, "", picture.size()); }, 0},
      {"picture name ..", [&](LoopbackServer& s) { return config(s, "..", picture.size()); }, 0},
      {"address ending in /..", [&](LoopbackServer& s) { return config(s, s.url("/pics/.."), picture.size()); }, 0},
      {"address ending in /", [&](LoopbackServer& s) { return config(s, s.url("/pics/"), picture.size()); }, 0},
      {"encoded slash in the name", [&](LoopbackServer& s) { return config(s, s.url("/pics/..%2Fx"), picture.size()); }, 0},
      {"ftp picture", [&](LoopbackServer& s) { return config(s, QString("ftp://127.0.0.1:%1/p.png").arg(s.port()), picture.size()); }, 0},
      {"file picture", [&](LoopbackServer& s) { return config(s, "file:///etc/hostname", picture.size()); }, 0},
      {"plain http beyond the loopback", [&](LoopbackServer& s) { return config(s, "http://192.0.2.1/p.png", picture.size()); }, 0},
      {"external entity in a DTD",
       [&](LoopbackServer& s) {
         s.serve("/p.png", picture);
         // If the parser resolved the entity, PictureR would become the address of a usable
         // picture. Both steps would leave a trace: a request for /entity and one for /p.png.
         s.serve("/entity", s.url("/p.png").toUtf8());
         s.serve("/c.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE xmlRoot [<!ENTITY pic SYSTEM \"" + s.url("/entity").toUtf8() +
                               "\">]>\n<xmlRoot><en><WebURLR>https://example.com/</WebURLR><PictureR>&pic;</PictureR>"
                               "<imagesizeR>" +
                               QByteArray::number(picture.size()) + "</imagesizeR></en></xmlRoot>");
         return s.url("/c.xml");
       },
       0},
      {"DTD around a usable configuration",
       [&](LoopbackServer& s) {
         s.serve("/p.png", picture);
         // The declared entity is never used and the elements are complete, so it is the DTD
         // itself that makes the configuration unusable.
         s.serve("/c.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE xmlRoot [<!ENTITY a \"b\">]>\n<xmlRoot><en><WebURLR>https://example.com/"
                           "</WebURLR><PictureR>" +
                               s.url("/p.png").toUtf8() + "</PictureR><imagesizeR>" + QByteArray::number(picture.size()) +
                               "</imagesizeR></en></xmlRoot>");
         return s.url("/c.xml");
       },
       0},
      {"malformed configuration",
       [&](LoopbackServer& s) {
         s.serve("/c.xml", "<xmlRoot><en><PictureR>");
         return s.url("/c.xml");
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    LoopbackServer server;
    ASSERT_TRUE(server.isListening());
    const QString address = c.setUp(server);
    auto controller = run(address);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(controller->advWindow(), nullptr);
    // A case uses one of the two configuration addresses, so the sum is 1 for each case, and a
    // retry would make it 2.
    EXPECT_EQ(server.requests("/c.xml") + server.requests("/missing.xml"), 1);
    // The configuration request is taken off the total: for "picture 404" that is 2 - 1 = 1.
    // Counting the total also catches requests to unexpected addresses, such as a followed
    // redirect.
    EXPECT_EQ(server.totalRequests() - 1, c.pictureRequests);
    EXPECT_EQ(server.requests("/entity"), 0);
    // Holds for a missing cache folder as well as for an empty one; a partly written download
    // would show up here.
    EXPECT_EQ(FilesBelow(cacheDir()), QStringList{});
    expectNothingOutsideCache();
  }
}

TEST_F(PromotionTest, OnlyHttpsConfigurationAddressesAreFetched) {
  LoopbackServer server;
  ASSERT_TRUE(server.isListening());
  server.serve("/c.xml", ConfigXml(""));
  // Without the tests' switch a plain http address is refused, loopback or not.
  MWHttpGet::SetAllowLoopbackHttpForTesting(false);
  for (const QString& address : {server.url("/c.xml"), QString("ftp://127.0.0.1:%1/c.xml").arg(server.port()), QString("file:///etc/hostname"),
                                 QString("c.xml"), QString("https://")}) {
    SCOPED_TRACE(address.toStdString());
    auto controller = run(address);
    EXPECT_EQ(controller->httpGetter()->requestCount(), 0);
    EXPECT_FALSE(controller->httpGetter()->hasNetworkAccess());
  }
  EXPECT_EQ(server.totalRequests(), 0);
  EXPECT_TRUE(shown.empty());
  // The counterpart to the refusals: an https address passes. It is only checked, not fetched, so
  // the test needs no outside network.
  EXPECT_TRUE(MWHttpGet::IsAllowedAddress(QUrl("https://example.com/c.xml")));
}

TEST_F(PromotionTest, ClosingTheWindowStoresShowAdvNoAndClicksOpenOnlyWebLinks) {
  // The window is shown directly from this file, with no configuration or download. The suffix
  // names no picture format, so the format has to be found from the content.
  const QString path = writePicture("fixture.img", Png(400, 300, QColor(250, 200, 0)));

  struct Case {
    const char* link;
    bool opened;
  };
  for (const Case& c : {Case{"https://example.com/offer", true}, Case{"http://example.com/a", true}, Case{"file:///etc/passwd", false},
                        Case{"javascript:alert(1)", false}, Case{"smb://host/share", false}, Case{"not a link", false}}) {
    SCOPED_TRACE(c.link);
    // Collects the opened addresses for the check below. It is created anew for each case and
    // before the click, so every case counts from zero.
    apptest::RecordingServices services;
    QWidget host;
    // Declared after its parent widget, so it is destroyed first and leaves the parent's list of
    // children; in the other order the parent would try to delete an object on the stack.
    PromotionController controller(&host);
    controller.showAdvWindow(path, c.link);
    ASSERT_NE(controller.advWindow(), nullptr);
    EXPECT_EQ(controller.imageURL(), QString(c.link));
    // The middle of the 400 by 300 picture.
    apptest::Press(controller.advView(), QPointF(200, 150));
    ASSERT_EQ(services.opened.size(), c.opened ? 1u : 0u);
    if (c.opened) {
      EXPECT_EQ(services.opened[0], QUrl(c.link));
    }
    // A click keeps the window open.
    EXPECT_TRUE(controller.advWindow()->isVisible());
  }

  QWidget host;
  PromotionController controller(&host);
  controller.showAdvWindow(path, "https://example.com/");
  ASSERT_NE(controller.advWindow(), nullptr);
  // The windows of the loop were clicked and destroyed but not closed, and this one has only been
  // shown; none of that may store the key.
  EXPECT_FALSE(settings.settings.Contains("Show Adv"));
  controller.advWindow()->close();
  // The controller may let go of the window only in a later event, so the event loop runs for up
  // to 5 seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return controller.advWindow() == nullptr; }, 5000));
  ASSERT_TRUE(settings.settings.Contains("Show Adv"));
  // The default passed is true, so false can come only from the stored value.
  EXPECT_FALSE(settings.settings.GetBool("Show Adv", true));
}

TEST_F(PromotionTest, ALargePictureIsScaledIntoTheScreen) {
  const QString path = writePicture("large.img", Png(3000, 2000, QColor(0, 90, 200)));
  QWidget host;
  PromotionController controller(&host);
  controller.showAdvWindow(path, "https://example.com/");
  QDialog* window = controller.advWindow();
  ASSERT_NE(window, nullptr);
  // The available geometry leaves out task bars and the like. The whole window rectangle has to
  // lie inside it, so the position counts as well as the size.
  const QRect area = window->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(window->geometry())) << "window " << window->geometry().width() << "x" << window->geometry().height();
  // The picture keeps its shape (3:2).
  EXPECT_NEAR(double(window->width()) / window->height(), 1.5, 0.02);
}

// PreferredLocalization itself does not fall back to English: {"fr"} gives an empty string
// although "en" is among the names. The fallback shows only in the result of getConfigInfo.
TEST(PromotionConfigTest, LanguageChoiceAndDocumentShapes) {
  const QStringList names = {"en", "de", "zh-Hans", "pt_BR"};
  struct Case {
    QStringList languages;
    const char* chosen;
  };
  // The user's languages are tried in order, so {"fr", "de"} gives "de". A longer tag matches a
  // shorter name, "zh-Hans-CN" to "zh-Hans"; "-" and "_" count as equal, and so do upper and lower
  // case. The result is spelled as in the document, not as the user's tag.
  for (const Case& c : {Case{{"de-AT"}, "de"}, Case{{"zh-Hans-CN"}, "zh-Hans"}, Case{{"pt-BR"}, "pt_BR"}, Case{{"fr", "de"}, "de"},
                        Case{{"ZH_hans"}, "zh-Hans"}, Case{{"fr"}, ""}, Case{{}, ""}}) {
    SCOPED_TRACE(c.languages.join(",").toStdString());
    EXPECT_EQ(MWXMLParser::PreferredLocalization(names, c.languages), QString(c.chosen));
  }
  // Without an "en" element a missing key stays missing; another root or no language gives nothing.
  const PromotionConfig onlyGerman =
      MWXMLParser::getConfigInfo(ConfigXml(LanguageElement("de", {"WebURLR", "https://example.com/de"})), {"fr"});
  EXPECT_TRUE(onlyGerman.isEmpty());
  // The space before the value and the line break after it must be trimmed, or the exact
  // comparison below fails.
  const PromotionConfig german =
      MWXMLParser::getConfigInfo(ConfigXml(LanguageElement("de", {"WebURLR", " https://example.com/de\n"})), {"de"});
  EXPECT_EQ(german, (PromotionConfig{{"WebURLR", "https://example.com/de"}}));
  EXPECT_TRUE(MWXMLParser::getConfigInfo("<other><en><WebURLR>x</WebURLR></en></other>", {"en"}).isEmpty());
  EXPECT_TRUE(MWXMLParser::getConfigInfo(ConfigXml(""), {"en"}).isEmpty());
  EXPECT_TRUE(MWXMLParser::getConfigInfo("", {"en"}).isEmpty());
}

TEST(PromotionPictureTest, DecodingRefusesOversizedAndBrokenPictures) {
  EXPECT_EQ(PromotionController::DecodePicture(Png(400, 300, Qt::red)).size(), QSize(400, 300));
  // One side over the limit is enough, however few pixels the picture has: here only the width is
  // too large, the height is 8.
  EXPECT_TRUE(PromotionController::DecodePicture(Png(PromotionController::kMaxPictureSide + 1, 8, Qt::red)).isNull());
  // The first 60 bytes keep the PNG signature and header, 8 + 25 bytes, so the size can still be
  // read; the pixel data is cut off and the decoding must fail as a whole.
  EXPECT_TRUE(PromotionController::DecodePicture(Png(400, 300, Qt::red).left(60)).isNull());
  EXPECT_TRUE(PromotionController::DecodePicture(QByteArray(500, 'A')).isNull());
}

// Every network object of the application: none may exist unless an address is configured.
int CountNetworkManagers() {
  int count = qApp->findChildren<QNetworkAccessManager*>().size();
  // Widgets are not children of the application object, so the windows have to be searched
  // separately.
  for (QWidget* widget : QApplication::topLevelWidgets()) count += widget->findChildren<QNetworkAccessManager*>().size();
  return count;
}

TEST(PromotionStartTest, DefaultSettingsOpenNoNetworkConnection) {
  apptest::ScopedSettings settings;
  // Guards the precondition: with an address in the settings the checks below would say nothing
  // about the defaults.
  ASSERT_FALSE(settings.settings.Contains(PromotionController::kAddressKey));
  AppDelegate delegate;
  delegate.applicationDidFinishLaunching();
  PromotionController* promotion = delegate.mainWindow()->mainView()->promotion();
  ASSERT_NE(promotion, nullptr);
  // Gives work that the launch may have put off to the event loop time to run, so a late request
  // would still be noticed.
  QTest::qWait(200);
  EXPECT_EQ(promotion->state(), PromotionController::kEnded);
  EXPECT_FALSE(promotion->httpGetter()->hasNetworkAccess());
  EXPECT_EQ(promotion->httpGetter()->requestCount(), 0);
  EXPECT_EQ(CountNetworkManagers(), 0);
  EXPECT_EQ(promotion->advWindow(), nullptr);
}

TEST(PromotionStartTest, ConfiguredAddressIsFetchedOnceAtStart) {
  apptest::ScopedSettings settings;
  MWHttpGet::SetAllowLoopbackHttpForTesting(true);
  LoopbackServer server;
  ASSERT_TRUE(server.isListening());
  // The document is valid but offers no language, so the start ends after this one request, with
  // no picture to fetch and no window.
  server.serve("/c.xml", ConfigXml(""));
  settings.settings.SetString(PromotionController::kAddressKey, server.url("/c.xml").toStdString());
  {
    // The inner block destroys the application objects while the server is still running and the
    // loopback switch is still on.
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    PromotionController* promotion = delegate.mainWindow()->mainView()->promotion();
    EXPECT_TRUE(QTest::qWaitFor([&] { return promotion->state() == PromotionController::kEnded; }, 15000));
    EXPECT_EQ(server.requests("/c.xml"), 1);
    EXPECT_EQ(server.totalRequests(), 1);
    // Counted while the delegate is alive: the one configured fetch may create one network object,
    // not more.
    EXPECT_EQ(CountNetworkManagers(), 1);
    EXPECT_EQ(promotion->advWindow(), nullptr);
  }
  // This test does not use the fixture, so it has to turn the static switch off itself.
  MWHttpGet::SetAllowLoopbackHttpForTesting(false);
}

}  // namespace
