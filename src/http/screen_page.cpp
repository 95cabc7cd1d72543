/*
 * Holds the texts of the live page. The script fetches the font and palette first and opens the
 * event stream only then, because painting a cell needs both. Each screen event brings cells and
 * the monitor-only flag; the cells are painted into one image kept between events, so those an
 * event does not name keep their pixels. The image goes to the canvas once per event, after its
 * last cell.
 */
#include "http/screen_page.h"

namespace trv {

// The script finds the elements by the ids screen, text and line, so these must change together.
// The canvas size must equal the script's image: 80 columns of 8 pixels by 30 rows of 16 make 640
// by 480. The script element comes last in the body so that the elements exist when it runs. The
// addresses are relative, so the style, script, font and events are sought beside the page.
const char kScreenPageHtml[] = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>TRV_LK70 console screen</title>
<link rel="stylesheet" href="screen.css">
</head>
<body>
<canvas id="screen" width="640" height="480" aria-label="The console's screen"><pre id="text"></pre></canvas>
<p id="line">Read-only view of the console's screen: connecting.</p>
<script src="screen.js"></script>
</body>
</html>
)";

// Draws each cell as the PNG writer does: the cell's pixels in the
// palette, then the glyph's set bits in the cell's text colour.
const char kScreenPageScript[] = R"JS("use strict";
(function () {
  const canvas = document.getElementById("screen");
  const line = document.getElementById("line");
  const context = canvas.getContext("2d");
  const image = context.createImageData(640, 480);
  // The screen's text for assistive technology: the canvas's fallback.
  const text = document.getElementById("text");
  const cells = [];
  for (let r = 0; r < 30; r++) cells.push(new Array(80).fill(" "));
  let palette = [];
  let glyphs = [];
  let monitorOnly = null;

  function rgb(text) {
    return [1, 3, 5].map(function (k) { return parseInt(text.substr(k, 2), 16); });
  }
  function rows(hex) {
    if (!hex) return null;
    const out = new Uint8Array(16);
    for (let y = 0; y < 16; y++) out[y] = parseInt(hex.substr(2 * y, 2), 16);
    return out;
  }
  function paint(cell) {
    const row = cell[0], column = cell[1], glyph = glyphs[cell[2]], ink = palette[cell[3] & 15];
    const pixels = cell[4];
    const x0 = (column - 1) * 8, y0 = (row - 1) * 16;
    cells[row - 1][column - 1] = cell[2] > 32 && cell[2] < 127 ? String.fromCharCode(cell[2]) : " ";
    for (let y = 0; y < 16; y++) {
      const bits = glyph ? glyph[y] : 0;
      for (let x = 0; x < 8; x++) {
        const colour = (bits & (0x80 >> x)) ? ink
          : palette[parseInt(pixels.length === 1 ? pixels : pixels[y * 8 + x], 16)];
        const k = ((y0 + y) * 640 + x0 + x) * 4;
        image.data[k] = colour[0];
        image.data[k + 1] = colour[1];
        image.data[k + 2] = colour[2];
        image.data[k + 3] = 255;
      }
    }
  }
  function say(connected) {
    let text = "Read-only view of the console's screen: nothing typed here reaches the console.";
    if (!connected) text += " The console is not reached; trying again.";
    else if (monitorOnly) text += " The console is monitor-only: it sends no commands to the equipment.";
    else if (monitorOnly === false) text += " The console is not monitor-only: its operator sends commands.";
    line.textContent = text;
  }
  fetch("screen/font").then(function (r) { return r.json(); }).then(function (font) {
    palette = font.palette.map(rgb);
    glyphs = font.glyphs.map(rows);
    const events = new EventSource("screen/events");
    events.addEventListener("screen", function (e) {
      const update = JSON.parse(e.data);
      update.cells.forEach(paint);
      context.putImageData(image, 0, 0);
      text.textContent = cells.map(function (r) { return r.join(""); }).join("\n");
      monitorOnly = update.monitor_only;
      canvas.dataset.updates = String(Number(canvas.dataset.updates || 0) + 1);
      say(true);
    });
    events.onerror = function () { say(false); };
  });
})();
)JS";

// The CSS size equals the canvas's own, so one canvas pixel is one CSS pixel; pixelated keeps the
// edges sharp when zoom or a dense display enlarges them.
const char kScreenPageStyle[] = R"(body { background: #202020; color: #d0d0d0; font-family: sans-serif; margin: 1em; }
canvas { display: block; width: 640px; height: 480px; image-rendering: pixelated; }
p { max-width: 640px; }
)";

}  // namespace trv
