// The --html --speak page's player: its style and the inline script that follows the audio,
// kept apart from the code that writes the page.
#pragma once

// The player stays at the top; .sw is a spoken word (data-s and data-e its start and end in ms,
// data-m its message's number, which its row carries too), .sm the row and the words of the
// message being spoken, .on the word being spoken.
inline const char kSpeechStyle[] = R"(
.player { position: sticky; top: 0; z-index: 5; display: flex; align-items: center; gap: 14px;
          padding: 8px 28px; background: #fff; border-bottom: 1px solid #dcd9d0; }
.player audio { width: min(40em, 100%); }
.player span { font: 13px system-ui, sans-serif; color: #6e7781; }
.m.sm { background: #eaf2fd; box-shadow: inset 3px 0 0 #0969da; }
.player output { font: 13px system-ui, sans-serif; color: #57606a; font-variant-numeric: tabular-nums; }
.sw { cursor: pointer; border-radius: 3px; }
.sw:hover { text-decoration: underline; }
.sw.sm { text-decoration: underline 2px #0969da; text-underline-offset: 4px; }
.sw.on, .sw.on * { background: #0969da; color: #fff; }
)";

// For each spoken text (a .spoken section with its audio.speech): highlights the word whose
// times hold the audio's time, and its message (every element with the word's data-m); a click
// on a word plays from its start. #t=MS in the address opens the first text at MS milliseconds.
inline const char kSpeechScript[] = R"(
(function () {
  "use strict";
  function follow(section, first) {
    var audio = section.querySelector("audio.speech");
    var clock = section.querySelector("output.clock");
    var words = Array.prototype.slice.call(section.querySelectorAll(".sw"));
    var starts = words.map(function (w) { return Number(w.dataset.s); });
    var byMessage = {};
    Array.prototype.forEach.call(section.querySelectorAll("[data-m]"), function (e) {
      (byMessage[e.dataset.m] = byMessage[e.dataset.m] || []).push(e);
    });
    var current = null, currentMessage = null;

    // The last word that starts at or before ms; -1 before the first.
    function find(ms) {
      var low = 0, high = starts.length - 1, found = -1;
      while (low <= high) {
        var middle = (low + high) >> 1;
        if (starts[middle] <= ms) { found = middle; low = middle + 1; } else { high = middle - 1; }
      }
      return found;
    }

    function show(ms) {
      var i = find(ms);
      var word = i >= 0 && ms < Number(words[i].dataset.e) ? words[i] : null;
      var message = i >= 0 ? words[i].dataset.m : null;
      if (message !== currentMessage) {
        (byMessage[currentMessage] || []).forEach(function (e) { e.classList.remove("sm"); });
        (byMessage[message] || []).forEach(function (e) { e.classList.add("sm"); });
        currentMessage = message;
      }
      if (word !== current) {
        if (current) current.classList.remove("on");
        if (word) word.classList.add("on");
        current = word;
      }
      section.dataset.ms = String(Math.round(ms));
      if (clock) clock.textContent = (ms / 1000).toFixed(1) + " s";
    }

    function playing() {
      show(audio.currentTime * 1000);
      if (!audio.paused) window.requestAnimationFrame(playing);
    }

    function seek(ms) {
      try { audio.currentTime = ms / 1000; } catch (e) { /* not loaded yet */ }
    }

    words.forEach(function (w) {
      w.addEventListener("click", function () {
        seek(Number(w.dataset.s));
        show(Number(w.dataset.s));
        audio.play();
      });
    });
    audio.addEventListener("play", playing);
    audio.addEventListener("seeked", function () { show(audio.currentTime * 1000); });
    audio.addEventListener("timeupdate", function () { if (audio.paused) show(audio.currentTime * 1000); });

    var start = first ? /[#&]t=(\d+(?:\.\d+)?)/.exec(window.location.hash) : null;
    var ms = start ? Number(start[1]) : 0;
    show(ms);
    if (start) {
      if (audio.readyState >= 1) seek(ms);
      else audio.addEventListener("loadedmetadata", function () { seek(ms); }, { once: true });
    }
  }
  Array.prototype.forEach.call(document.querySelectorAll(".spoken"), function (section, i) {
    follow(section, i === 0);
  });
})();
)";
