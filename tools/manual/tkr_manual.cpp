// Writes the instructor's manual "tkr05.pdf": a few pages on the set-up
// program's panel and dialogs, typeset with Qt's PDF writer (the text stays
// text, in an embedded font with Cyrillic letters).
//   kvo_tkr_manual <file.pdf>
// The captions of the panel's buttons come from the program's own tables,
// so the manual names them as the panel shows them.
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>
#include <string>

#include <kvo/files.h>
#include "Texts.h"

namespace {

// Looks the caption up by message number and sets it bold in quotation marks. The caption is
// joined in as HTML, so an angle bracket or ampersand in it would be read as markup.
QString b(int number) { return QStringLiteral("<b>«") + tkr::GetMessageText(number) + QStringLiteral("»</b>"); }

// Sections 1 and 2. The text is gathered in h because the table rows mix fixed wording with
// captions looked up at run time.
QString panelSection() {
  QString h;
  h += QStringLiteral(
      "<h2>1. Назначение</h2>"
      "<p>Программа <b>tkr05</b> — панель инструктора тренажёра. Её запускает программа запуска "
      "(<tt>kvo_launcher</tt>) в рабочей папке тренажёра перед каждым заездом. В панели инструктор "
      "выбирает упражнение, учебный автомобиль, погоду, время суток и трафик и начинает заезд. "
      "После заезда курсанта панель открывается снова и сначала заносит результаты заезда в журнал "
      "курсантов.</p>"
      "<p>Все настройки хранятся в небольших файлах рабочей папки; панель читает их при каждом "
      "открытии диалога и показывает то, что в них записано. Выбранная строка каждого списка "
      "подсвечена.</p>");
  // The table opened here is closed after the last row, so new rows belong between the two.
  h += QStringLiteral("<h2>2. Главная панель</h2><table border='1' cellspacing='0' cellpadding='4'>");
  // Appends one table row to h, which it holds by reference. The first cell takes ready markup,
  // either a caption from b() or plain text.
  auto row = [&h](const QString& what, const QString& text) {
    h += QStringLiteral("<tr><td width='30%'>") + what + QStringLiteral("</td><td>") + text +
         QStringLiteral("</td></tr>");
  };
  // The argument is a message number, not a launcher code: message 1 is the button for leaving,
  // which section 10 lists as code 0.
  row(b(1), QStringLiteral("Завершить работу: программа запуска закрывается. Файлы результатов "
                           "прошлого заезда, которые уже занесены в журнал, удаляются."));
  // The launcher ends with status 1 here, against 0 for leaving, which is why the text mentions a
  // return code.
  row(b(7), QStringLiteral("Вернуться: программа запуска закрывается с кодом возврата."));
  // The text names tkr05.pdf in the working folder, while this program writes to whatever path it
  // is given, so the name has to be chosen to match.
  row(b(4), QStringLiteral("Открыть это руководство (файл tkr05.pdf рабочей папки) в программе "
                           "просмотра PDF. Если такой программы нет, панель сообщает об этом и "
                           "называет путь к файлу."));
  // This row describes a line of the panel and not a button, so its name is typed here and does
  // not come from the tables.
  row(QStringLiteral("Строка курсанта"),
      QStringLiteral("Фамилия, номер и группа курсанта из файла db1.out. Без курсанта панель "
                     "работает в обычном режиме, без журнала."));
  // This caption is found by a text key and not by a message number, so b() cannot fetch it. The
  // bold type and quotation marks are repeated by hand and must follow any change in b().
  row(QStringLiteral("<b>«") + tkr::panelTexts().text(tkr::text::kSettings) + QStringLiteral("»</b>"),
      QStringLiteral("Общие настройки и динамические настройки учебных автомобилей (раздел 8)."));
  // The section numbers in this and the next rows are plain text. If the headings in
  // dialogsSection() or settingsSection() are renumbered, these references must change too.
  row(b(36), QStringLiteral("Тип упражнения, сцена и маршрут (раздел 3)."));
  row(b(37), QStringLiteral("Учебный автомобиль (раздел 4)."));
  row(b(38), QStringLiteral("Время года, осадки и сцепление с дорогой (раздел 5)."));
  row(b(39), QStringLiteral("День, вечер или ночь (раздел 6)."));
  row(b(40), QStringLiteral("Движущиеся и припаркованные автомобили, пешеходы (раздел 7)."));
  // The launcher sees the two kinds of run as codes 101 (city) and 102 (exam ground).
  row(b(41), QStringLiteral("Начать заезд: в городе или на площадке, по выбранному упражнению. "
                            "Клавиша Enter действует как эта кнопка; Esc закрывает панель без "
                            "заезда."));
  h += QStringLiteral("</table>");
  return h;
}

// Sections 3 to 7, as one fixed text. Nothing here is looked up in the program's tables, so button
// names, car list and file names must be updated by hand when the dialogs change.
QString dialogsSection() {
  // The quoted pieces have no commas between them: the compiler joins them into the single literal
  // that QStringLiteral takes.
  return QStringLiteral(
      "<h2>3. Упражнения</h2>"
      "<p><b>Площадка ПЕРАК</b>: отметьте хотя бы один из пяти элементов — остановка и трогание на "
      "подъёме, разворот в ограниченном пространстве, параллельная парковка задним ходом, въезд "
      "в бокс, змейка. <b>Город и загородные трассы</b>: кнопка «Загрузить другую сцену» открывает "
      "список сцен (файлы .sid в папке сцен D:\\dat_qvkvo\\kvo_scene); поле над ней показывает "
      "загруженную сцену.</p>"
      "<p>«Вождение по маршруту» ведёт курсанта по маршруту сцены; кнопка «Настройки» выбирает, "
      "как маршрут показан: на навигаторе (с линией маршрута или без неё) и списком улиц на "
      "ветровом стекле (с подсветкой текущей улицы или без). «Навигатор» без маршрута включает "
      "только навигатор. Кнопка «Выбрать» сохраняет выбор (tkrmode1.out, routevar.txt, "
      "usenav.txt), «Отмена» закрывает диалог без изменений.</p>"

      "<h2>4. Автомобили</h2>"
      "<p>Список учебных автомобилей: модель, привод, тип кузова и цвет. Тренажёр водит именно "
      "выбранный автомобиль, в его цвете.</p>"
      "<table border='1' cellspacing='0' cellpadding='3'>"
      "<tr><th>Модель</th><th>Привод</th><th>Тип кузова</th><th>Цвет</th></tr>"
      "<tr><td>ВАЗ 2107</td><td>заднеприводный</td><td>седан</td><td>белый</td></tr>"
      "<tr><td>Мерседес А-140</td><td>переднеприводный</td><td>универсал</td><td>красный</td></tr>"
      "<tr><td>Мерседес А-140</td><td>переднеприводный</td><td>универсал</td><td>желтый</td></tr>"
      "<tr><td>VW Туарег TDI</td><td>полноприводный</td><td>внедорожник</td><td>синий</td></tr>"
      "<tr><td>VW Туарег TDI</td><td>полноприводный</td><td>внедорожник</td><td>вишня</td></tr>"
      "<tr><td>Мазда6 1.8</td><td>переднеприводный</td><td>седан</td><td>красный</td></tr>"
      "<tr><td>Мазда6 1.8</td><td>переднеприводный</td><td>седан</td><td>синий</td></tr>"
      "</table>"
      "<p>Под списком — выбранный автомобиль и его картинка. Выбор сохраняется в tkrmode2.out.</p>"

      "<h2>5. Погодные условия</h2>"
      "<p>Время года: <b>лето</b> или <b>зима</b>. Летом выбирается погода — «Без осадков» или "
      "«Дождь»; сцепление с дорогой следует за погодой (нормальное или мокрая дорога). Зимой "
      "дождя нет, выбирается состояние дороги: «Дорога посыпана песком», «Снег на дороге» или "
      "«Гололед». Выбор сохраняется в tkrmode3.out и winter.out.</p>"

      "<h2>6. Время суток</h2>"
      "<p>«Дневное время», «Вечернее время» или «Ночное время»; вечером и ночью горят фонари и "
      "фары. Выбор сохраняется в tkrmode4.out и tkrmod4a.out.</p>"

      "<h2>7. Трафик (для города)</h2>"
      "<p>Три списка: движущиеся автомобили (от «отсутствуют» до «много»), припаркованные "
      "автомобили и пешеходы (от «отсутствуют» до «выше среднего»). При «отсутствуют» в городе "
      "нет других машин, кроме учебной. Припаркованные автомобили расставляются только на улицах "
      "с 1 и 2-рядным движением. Выбор сохраняется в tkrmode5.out.</p>");
}

// Sections 8 to 10, again fixed text. The ranges given, such as 50 to 200 % for acceleration and 1
// to 5 s for the yellow light, are typed here and do not follow the program. The table in section
// 10 repeats the codes the launcher acts on (0, 1, 3, 101, 102), so a code added there needs a row
// here.
QString settingsSection() {
  return QStringLiteral(
      "<h2>8. Общие настройки</h2>"
      "<p>Панель общих настроек включает проверки (ремень безопасности, скоростной режим, "
      "световые приборы), индикаторы коробки передач, экзаменационный режим (ограничение 5 "
      "штрафных баллов), длительность жёлтого сигнала светофора (1…5 с), вероятность появления "
      "пешехода на проезжей части вне перехода (0…9) и отдельный такт зелёного сигнала "
      "пешеходного светофора. Кнопка «OK» сохраняет их в carsettings.txt.</p>"
      "<p><b>Динамические настройки учебных автомобилей</b> защищены паролем тренера (файл "
      "tkrdat01.bin рабочей папки; его записывает программа <tt>kvo_trainer_password</tt>). "
      "Если файла нет, он повреждён или пароль неверен, панель сообщает об этом и возвращается "
      "к общим настройкам; ничего не меняется. После пароля выберите автомобиль; для него "
      "задаются коэффициенты скорости разгона (общий или по передачам, 50…200 %), коэффициент "
      "скорости торможения и то, глохнет ли двигатель на первой передаче без педалей. "
      "«Сохранить изменения» записывает их в папку автомобиля; если при вождении изменения не "
      "сработали, нажмите Insert.</p>"

      "<h2>9. Журнал курсантов</h2>"
      "<p>Перед заездом курсанта (есть db1.out) кнопка старта записывает описание заезда db2.out. "
      "После заезда панель заносит заезд в журнал (файл dbtrener.sqlite в папке "
      "dat_qvkvo\\kvo_dbase\\trener\\01 диска данных): упражнение, автомобиль, погоду, время "
      "суток, трафик, события заезда и баллы. Прерванный заезд заносится как прерванный. "
      "Заезд, который нельзя занести, откладывается в папку unfiled_runs рабочей папки, и "
      "панель говорит, почему.</p>"

      "<h2>10. Коды для программы запуска</h2>"
      "<table border='1' cellspacing='0' cellpadding='3'>"
      "<tr><th>Код</th><th>Значение</th></tr>"
      "<tr><td>0</td><td>выход</td></tr>"
      "<tr><td>1</td><td>возврат</td></tr>"
      "<tr><td>3</td><td>выход после ошибки</td></tr>"
      "<tr><td>101</td><td>заезд в городе</td></tr>"
      "<tr><td>102</td><td>заезд на площадке</td></tr>"
      "</table>"
      "<p>Код записывается в файл tkr_out.txt рабочей папки.</p>");
}

// The order of the three parts gives the running section numbers: 1 and 2, 3 to 7, 8 to 10.
QString manualHtml() {
  return QStringLiteral("<html><body><h1>Панель инструктора tkr05</h1>"
                        "<p><i>Руководство инструктора</i></p>") +
         panelSection() + dialogsSection() + settingsSection() + QStringLiteral("</body></html>");
}

}  // namespace

// Returns 0 when the manual is in place, 1 when it could not be written and 2 for a wrong command
// line.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kvo_tkr_manual <file.pdf>\n");
    return 2;
  }
  // Only drawing into the file: no screen is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The platform is chosen while this object is built, so the variable has to be set before it. A
  // value the user has set is kept. Fonts and text layout need the object, so it also comes before
  // the document.
  QGuiApplication app(argc, argv);
  const std::string target = argv[1];
  // Written aside and renamed: a half-written manual never replaces one.
  const std::string part = target + ".part";
  {
    // The inner block ends the writer's life, and so closes the file, before the file is read back
    // and renamed below.
    QPdfWriter pdf(QString::fromStdString(part));
    pdf.setTitle(QStringLiteral("Панель инструктора tkr05: руководство"));
    pdf.setCreator(QStringLiteral("kvo_tkr_manual"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // The document keeps its own margin of 2 cm around the text.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QTextDocument doc;
    // The manual is in Russian, so the font needs Cyrillic letters, which DejaVu Sans has.
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    doc.setHtml(manualHtml());
    // The document has no page size of its own, so print() breaks the text into pages that fit the
    // writer's A4 sheet.
    doc.print(&pdf);
  }
  std::string bytes;
  // print() returns nothing, so success is judged from the file itself: it must be readable and
  // begin with the PDF signature. An empty file fails the comparison too. The conditions are
  // tested from left to right, so the rename happens only after both checks pass, and it replaces
  // an earlier manual in one step because both names lie in the same folder.
  if (!kvo::readFile(part, bytes, 16u << 20) || bytes.compare(0, 5, "%PDF-") != 0 ||
      std::rename(part.c_str(), target.c_str()) != 0) {
    // Reached from each of the three failures; the earlier manual, if there is one, stays as it
    // was.
    std::remove(part.c_str());
    std::fprintf(stderr, "kvo_tkr_manual: cannot write %s\n", target.c_str());
    return 1;
  }
  return 0;
}
