// SPDX-License-Identifier: MIT
#include "authoring/starter_magazine.h"

namespace tools {

// The starter's texts, after the demo magazine's first issue.
const std::vector<StarterFile>& StarterFiles() {
  // Built once, on the first call. Each text is a raw string literal, so braces, quotes and the
  // UTF-8 box and block characters stay exactly as written. Each text starts right after the
  // opening parenthesis, so title.txt and end.txt begin with two empty lines, and every text ends
  // with a newline. The page texts use the markup described in page_markup.h: in writing.txt, {{
  // yields a literal brace, so {white}{{page}{} shows "{page}" in white and then returns to the
  // default colour. Paths use '/' and name the issue folder QX0126, which magazine.txt lists. The
  // @FONT@ placeholder is left in the text unchanged here.
  static const std::vector<StarterFile> files{
      {"magazine.txt", R"(# Your magazine. torvex-tool build SRC OUT makes every file of it from
# this folder; torvex-tool check SRC only looks for problems.
#
# The headline font of the article titles: any TrueType font, its size in
# pixels, "outline" for an outline in place of the shade.
font      @FONT@  size 20
# The background picture, 720x720; layout.png shows where the reader puts
# the pages, the list and the buttons. torvex-tool picture --check tells.
picture   picture.png
# The sound settings a new reader starts with (the setup screen changes
# them, and build keeps that choice in an existing TORVEX.EXE).
settings  device=none,port=220,irq=3,dma=2,rate=22,volume=255
# The issues: the name (issue 01 of 2026), its folder, and its music
# (the folder's music.txt unless a third word names another file).
issue     QX0126  QX0126
)"},
      {"QX0126/issue.txt", R"(# The contents of issue 01/26: the title page, the articles in order with
# the titles the article list shows, and the end page.
title    title.txt
article  welcome.txt   Welcome
article  writing.txt   Writing pages
end      end.txt
)"},
      {"QX0126/title.txt", R"(

     {yellow}██████████    ██████    ████████    ██      ██  ██████████  ██      ██
     {yellow}    ██      ██      ██  ██      ██  ██      ██  ██            ██  ██
     {lightred}    ██      ██      ██  ████████    ██      ██  ████████        ██
     {red}    ██      ██      ██  ██    ██      ██  ██    ██            ██  ██
     {red}    ██        ██████    ██      ██      ██      ██████████  ██      ██

                       {lightcyan}Y O U R   D I S K   M A G A Z I N E
                          {grey}Issue 1/26  ·  January 2026

  {darkgrey}────────────────────────────────────────────────────────────────────────────
  {white}In this issue

  {yellow}1  {lightcyan}Welcome                      {grey}what this magazine is about
  {yellow}2  {lightcyan}Writing pages                {grey}how the pages are made

  {darkgrey}────────────────────────────────────────────────────────────────────────────
   {grey}Choose an article with {white}↑ ↓{grey} and press {white}Enter{grey}. {white}PgDn{grey} and {white}PgUp{grey} turn the pages.
)"},
      {"QX0126/welcome.txt", R"(## Welcome

This is the first article of your own disk magazine. Replace this text
with yours: paragraphs are separated by a blank line and wrapped to the
page for you, and an article runs over as many pages as it needs.

Everything here is made from the files beside this one: the title page
{white}title.txt{}, the articles, the end page {white}end.txt{}, and the issue's
tune {white}music.txt{}. The folder above holds {white}magazine.txt{}, which names the
issues, the headline font and the background picture.

{page}
## Reading it

Build the magazine and read it:

 {yellow}torvex-tool build . out{}
 {yellow}torvex out{}

While you write, {white}torvex-tool build --watch . out{} builds again each time
you save a file, only what changed.
)"},
      {"QX0126/writing.txt", R"(## Writing pages

A line that starts with {white}##{} is a heading, a line that starts with
{white}-{} a bulleted item, and a line that starts with a space is kept exactly as
you wrote it, for tables and text art. A line {white}{{page}{} starts a new page.

- Colours go in braces: {white}{{yellow}{} makes the text {yellow}yellow{}, {white}{{white on red}{}
  sets both colours, and {white}{{}{} returns to normal.
- Characters come from code page 437, the character set of the PC:
  {lightcyan}é ü ñ ß ½ ░▒▓ ╔═╗{}. Curly quotes and dashes become plain ones.
- A page of art made elsewhere can be a {white}.bin{} file of 4000 bytes.

 {lightcyan}╔══════════════════════╗{}
 {lightcyan}║{} {yellow}A box kept as written{} {lightcyan}║{}
 {lightcyan}╚══════════════════════╝{}
)"},
      {"QX0126/end.txt", R"(

     {yellow}██████████    ██████    ████████    ██      ██  ██████████  ██      ██
     {yellow}    ██      ██      ██  ██      ██  ██      ██  ██            ██  ██
     {lightred}    ██      ██      ██  ████████    ██      ██  ████████        ██
     {red}    ██      ██      ██  ██    ██      ██  ██    ██            ██  ██
     {red}    ██        ██████    ██      ██      ██      ██████████  ██      ██


                  {white}Thank you for reading issue 1/26.

          {darkgrey}────────────────────────────────────────────────────────────
                  {cyan}Made with torvex-tool:  {white}torvex-tool build
          {darkgrey}────────────────────────────────────────────────────────────
)"},
      {"QX0126/music.txt", R"(# "Blue Hours", the demo magazine's tune of issue 1/26: A minor, four bars a
# pattern (Am F C G, and Dm Em F G in the bridge). Change the notes, the samples
# and the order as you like; torvex-tool build turns it into QX0126.002.
song     Blue Hours
composer Torvex
tempo    120
beat     4

sample 1 bass   saw      length=500 decay=260 volume=190
sample 2 lead   pluck    length=1400 volume=230
sample 3 arp    triangle length=400 decay=180 volume=150
sample 4 kick   kick     length=300 decay=120 volume=255
sample 5 snare  noise    length=220 decay=55 volume=170
sample 6 hat    noise    length=70 decay=14 volume=110

# Tracks: 1 bass, 2 lead, 3 arpeggio, 4 kick and snare, 5 hi-hat.
pattern intro 64
  3 step=2: A-3/3 C-4 E-4 C-4 A-3 C-4 E-4 C-4 | F-3 A-3 C-4 A-3 F-3 A-3 C-4 A-3 | C-3 E-3 G-3 E-3 C-3 E-3 G-3 E-3 | G-3 B-3 D-4 B-3 G-3 B-3 D-4 B-3
  5 step=4 at=32: C-5/6@60 C-5@80 C-5@100 C-5@120 C-5@140 C-5@160 C-5@180 C-5@200
  4 at=56 step=2: C-3/5@120 C-3@160 C-3@200 C-3@255

pattern groove 64
  1 step=2: A-1/1 . A-1 A-2 . A-1 A-2 A-1 | F-1 . F-1 F-2 . F-1 F-2 F-1 | C-2 . C-2 C-3 . C-2 C-3 C-2 | G-1 . G-1 G-2 . G-1 G-2 G-1
  3 step=2: A-3/3 C-4 E-4 C-4 A-3 C-4 E-4 C-4 | F-3 A-3 C-4 A-3 F-3 A-3 C-4 A-3 | C-3 E-3 G-3 E-3 C-3 E-3 G-3 E-3 | G-3 B-3 D-4 B-3 G-3 B-3 D-4 B-3
  4 step=4 repeat=4: C-3/4 C-3/5 C-3/4 C-3/5
  5 step=2 repeat=16: C-5/6 C-5@60

pattern tune1 64
  1 step=2: A-1/1 . A-1 A-2 . A-1 A-2 A-1 | F-1 . F-1 F-2 . F-1 F-2 F-1 | C-2 . C-2 C-3 . C-2 C-3 C-2 | G-1 . G-1 G-2 . G-1 G-2 G-1
  2 step=2: E-4/2 . . D-4 C-4 . A-3 . | C-4 . . A-3 F-3 . A-3 C-4 | E-4 . G-4 . E-4 . D-4 C-4 | D-4 . . . B-3 . G-3 .
  3 step=2: A-3/3@110 C-4 E-4 C-4 A-3 C-4 E-4 C-4 | F-3 A-3 C-4 A-3 F-3 A-3 C-4 A-3 | C-3 E-3 G-3 E-3 C-3 E-3 G-3 E-3 | G-3 B-3 D-4 B-3 G-3 B-3 D-4 B-3
  4 step=4 repeat=4: C-3/4 C-3/5 C-3/4 C-3/5
  5 step=2 repeat=16: C-5/6 C-5@60

pattern tune2 64
  1 step=2: A-1/1 . A-1 A-2 . A-1 A-2 A-1 | F-1 . F-1 F-2 . F-1 F-2 F-1 | C-2 . C-2 C-3 . C-2 C-3 C-2 | G-1 . G-1 G-2 . G-1 G-2 G-1
  2 step=2: A-4/2 . G-4 . E-4 . C-4 . | F-4 . E-4 . C-4 . A-3 . | G-4 . E-4 . C-4 . E-4 G-4 | B-4 . A-4 . G-4 . D-4 .
  3 step=2: A-3/3@110 C-4 E-4 C-4 A-3 C-4 E-4 C-4 | F-3 A-3 C-4 A-3 F-3 A-3 C-4 A-3 | C-3 E-3 G-3 E-3 C-3 E-3 G-3 E-3 | G-3 B-3 D-4 B-3 G-3 B-3 D-4 B-3
  4 step=4 repeat=4: C-3/4 C-3/5 C-3/4 C-3/5
  4 at=60: C-3/5@200
  4 at=62: C-3/5@230
  5 step=2 repeat=16: C-5/6 C-5@60

pattern bridge 64
  1 step=2: D-2/1 . D-2 D-3 . D-2 D-3 D-2 | E-2 . E-2 E-3 . E-2 E-3 E-2 | F-1 . F-1 F-2 . F-1 F-2 F-1 | G-1 . G-1 G-2 . G-1 G-2 G-1
  2 step=8: F-4/2 E-4 | G-4 E-4 | A-4 C-5 | B-4 D-5
  3 step=2: D-3/3 F-3 A-3 F-3 D-3 F-3 A-3 F-3 | E-3 G-3 B-3 G-3 E-3 G-3 B-3 G-3 | F-3 A-3 C-4 A-3 F-3 A-3 C-4 A-3 | G-3 B-3 D-4 B-3 G-3 B-3 D-4 B-3
  4 step=8 repeat=8: C-3/4
  4 at=4 step=8 repeat=8: C-3/5
  5 step=4 repeat=16: C-5/6@90

order intro groove tune1 tune2 bridge tune1 tune2 groove
)"},
  };
  // Every call returns the same static vector. Its path and text pointers point at string
  // literals, which live for the whole program.
  return files;
}

}  // namespace tools
