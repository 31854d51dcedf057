// SPDX-License-Identifier: MIT
#include "trendln/screens.h"

#include <string_view>

#include "grfxdrvr/video.h"
#include "textio/reader.h"
#include "textio/record.h"
#include "textio/source.h"

namespace trendln {
namespace {

// Shows a page: one list-directed record per line, "" an empty record.
void page(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) textio::console().list(line);
}

// The character is read only to make the program wait; its value is dropped, so whatever the user
// types leads on to the next page.
void pause() { textio::read_char(textio::keyboard()); }

}  // namespace

void opening_screens() {
  grfxdrvr::textmode();
  // The limits of 1000 points and order 15 are typed into the text, not taken from kMaxPoints and
  // kMaxOrder, so a change to either constant has to be repeated here and, for the points, in
  // limit_notice().
  page({"       LEAST SQUARES FIT APPROXIMATION", "",
        "THIS PROGRAM WILL CREATE AN EQUATION WHOSE X-Y",
        "POINTS WILL MAP THROUGH A SERIES OF INPUT X-Y",
        "COORDINATES.  THIS TECHNIQUE IS USEFUL IN DESCRIBING",
        "A SERIES OF POINTS WITH A SINGLE EQUATION, RATHER",
        "THAN INTERPOLATING BETWEEN POINTS, OR SIMPLY USING",
        "LINEAR REGRESSION.  YOU CAN CREATE THE SERIES OF",
        "X-Y POINTS WITH THE SUPPLIED PROGRAM 'DATAPREP',",
        "OR YOU CAN USE YOUR FAVORITE EDITOR AND MODIFY THE",
        "SUPPLIED EXAMPLE DATA FILE - TRENDLN.INP", "",
        "YOU ARE ALLOWED TO ENTER UP TO 1000 X-Y POINTS, AND",
        "THE MAXIMUM ORDER OF EQUATION (X RAISED TO SOME", "POWER) IS 15.", "",
        "HIT <CR> TO CONTINUE..."});
  // The wait has to come before the next textmode(), which would otherwise clear the page before
  // it could be read.
  pause();
  grfxdrvr::textmode();
  page({"", "ALL INPUTS AND EQUATIONS WILL BE WRITTEN TO A FILE",
        "SO YOU DON'T HAVE TO FRANTICALLY WRITE DOWN THE",
        "EQUATION YOU DESIRE.  THE GRAPHICS DISPLAY IS",
        "WRITTEN SPECIFICALLY FOR EGA, SO DON'T GET A", "SCREEN PLOT IF YOU CAN'T DISPLAY EGA.", "",
        "              TRENDLN - THE TRENDLN PROJECT", "", "ENTER <CR> TO BEGIN..."});
  pause();
  // Sets the last prompt apart from the file opening message that readpts() lists next.
  textio::console().list();
}

// There is no pause here: trendln() calls this after closing the report, and the run then ends
// without waiting for the user.
void closing_screen() {
  grfxdrvr::textmode();
  // The report's name is spelled out here as well as in kReportName, so renaming the file means
  // changing both.
  page({"", "ANY SUGGESTIONS OR COMMENTS ARE MORE THAN", "WELCOME.", "",
        "THE DATA GENERATED IN THIS SESSION IS ECHOED",
        "IN THE FILE NAMED: TRENDLN.OUT  (INCLUDING YOUR",
        "EQUATIONS, INPUT DATA, AND CALCULATED DEPENDENT",
        "VARIABLES.  SORRY, BUT I DIDN'T ECHO THE 500",
        "POINTS CALCULATED TO CREATE THE LINE IN THE",
        "EGA PLOT - I DIDN'T WANT TO FILL UP YOUR DISK!",
        "                          - THE TRENDLN PROJECT -", "",
        "WRITE TO THE TRENDLN PROJECT THROUGH ITS ISSUE TRACKER.", "", ""});
}

}  // namespace trendln
