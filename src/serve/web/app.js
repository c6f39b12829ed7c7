// The web page of VORELIS: the search while typing, the substance page and
// its sheet, over the program's own API. Every text from the database goes
// into the page as text (textContent), never as markup.
"use strict";

(function () {
  // The fragment search stops at its 30th substance ("Zu viele Matches"),
  // so that a result list holds at most 29.
  const kFoundSlots = 30;
  const kMaxFragments = 3;
  const kDebounceMs = 250;

  // The screens' own texts where the API has none: a dead end of a search
  // comes with the program's message in the API's error.
  const kTexts = {
    tooMany: "Zu viele Matches.....",
    otherFragments: "Bitte andere Fragmente suchen",
    otherCriteria: "Bitte andere Suchkriterien verwenden",
    fragmentsFound: (n) => "Es wurden " + n + " Substanzen mit diesen Fragmenten gefunden",
    formulasFound: (n) => "Es wurden " + n + " Substanzen mit diesen Formeln gefunden",
    searching: "Fragmente werden gesucht",
    formulaSearching: "Summenformel wird gesucht",
    tooManyFragments: "Bitte höchstens drei Suchfragmente eingeben",
    unreachable: "Der Server ist nicht erreichbar",
    loading: "Die Daten werden eingelesen, bitte warten ...",
  };

  const $ = (id) => document.getElementById(id);

  // --- What the field holds.

  // Only digits, hyphens and blanks, with a digit: a CAS number.
  function looksLikeCas(text) {
    return /^[\d\s-]+$/.test(text) && /\d/.test(text);
  }

  // Element symbols with counts, brackets and a hydrate dot, written with
  // the symbols' own capitals: a digit or a small letter of a symbol tells
  // a formula from a name in capitals ("KOH" stays a name, "NaCl" is a
  // formula, "Ethanol" has two small letters together and is a name).
  function looksLikeFormula(text) {
    if (!/^(?:[A-Z][a-z]?\d*|[()[\]]\d*|[·.*]\d*|\s)+$/.test(text)) return false;
    return /\d/.test(text) || /[a-z]/.test(text);
  }

  function kindOf(text, chosen) {
    if (chosen !== "auto") return chosen;
    if (looksLikeCas(text)) return "cas";
    if (looksLikeFormula(text)) return "formel";
    return "name";
  }

  // --- The API.

  // A failed request's message is the program's own, from the error body.
  async function apiGet(path, signal) {
    let response;
    try {
      response = await fetch(path, { signal: signal, headers: { Accept: "application/json" } });
    } catch (e) {
      if (e.name === "AbortError") throw e;
      return { ok: false, status: 0, message: kTexts.unreachable };
    }
    let body = null;
    try {
      body = await response.json();
    } catch (e) {
      body = null;
    }
    if (response.ok) return { ok: true, status: response.status, body: body };
    let message = body && (body.message || body.error);
    return { ok: false, status: response.status, message: message || response.statusText };
  }

  // The substances of an answer: a list, or one substance.
  function substancesOf(body) {
    if (Array.isArray(body)) return body;
    if (body && Array.isArray(body.substances)) return body.substances;
    if (body && Array.isArray(body.results)) return body.results;
    return body ? [body] : [];
  }

  function casPath(cas) {
    return "/api/cas/" + encodeURIComponent(cas.trim());
  }

  // --- The search while typing.

  let pending = null; // the AbortController of the search in flight
  let timer = 0;
  let lastAsked = "";

  function message(text, alert) {
    const m = $("meldung");
    m.textContent = text;
    m.classList.toggle("alarm", !!alert);
  }

  function clearResults() {
    $("trefferliste").replaceChildren();
    $("treffer").hidden = true;
  }

  function cell(text) {
    const td = document.createElement("td");
    td.textContent = text == null ? "" : text;
    return td;
  }

  function showResults(list, matchedToo) {
    const rows = list.map((s) => {
      const names = s.names || [];
      const tr = document.createElement("tr");
      const th = document.createElement("th");
      th.scope = "row";
      const a = document.createElement("a");
      a.href = "#/cas/" + encodeURIComponent(s.cas);
      a.textContent = names.length ? names[0] : s.cas;
      th.append(a);
      const matched = (s.matched_names || []).filter((n) => n !== names[0]);
      if (matchedToo && matched.length) {
        const span = document.createElement("span");
        span.className = "passend";
        span.textContent = "Passende Namen: " + matched.join(", ");
        th.append(span);
      }
      tr.append(th, cell(s.cas), cell(s.formula));
      return tr;
    });
    $("trefferliste").replaceChildren(...rows);
    $("treffer").hidden = rows.length === 0;
  }

  function fragmentsOf(text) {
    return text.split(/\s+/).filter((w) => w.length > 0);
  }

  // The search of the field's text; force asks again what was asked last.
  async function search(text, force) {
    const kind = kindOf(text, $("art").value);
    let path;
    if (kind === "cas") {
      path = casPath(text);
    } else if (kind === "formel") {
      path = "/api/formula/" + encodeURIComponent(text.trim());
    } else {
      const fragments = fragmentsOf(text);
      if (fragments.length > kMaxFragments) {
        clearResults();
        message(kTexts.tooManyFragments, true);
        return;
      }
      const query = new URLSearchParams();
      for (const f of fragments) query.append("q", f);
      if (!$("exakt").checked) query.set("reduced", "1");
      if ($("umlaute").checked) query.set("fold", "1");
      query.set("limit", String(kFoundSlots));
      path = "/api/name?" + query.toString();
    }
    if (path === lastAsked && !force) return;
    lastAsked = path;
    if (pending) pending.abort();
    const controller = new AbortController();
    pending = controller;
    message(
      { cas: "", formel: kTexts.formulaSearching, name: kTexts.searching }[kind],
      false,
    );
    $("suche").setAttribute("aria-busy", "true");
    let answer;
    try {
      answer = await apiGet(path, controller.signal);
    } catch (e) {
      return; // a newer search took its place
    } finally {
      if (pending === controller) {
        pending = null;
        $("suche").removeAttribute("aria-busy");
      }
    }
    if (controller.signal.aborted) return;
    if (!answer.ok) {
      clearResults();
      message(answer.message, true);
      return;
    }
    let list = substancesOf(answer.body);
    if (list.length >= kFoundSlots) {
      list = list.slice(0, kFoundSlots - 1);
      showResults(list, kind === "name");
      message(
        kTexts.tooMany + " " + (kind === "name" ? kTexts.otherFragments : kTexts.otherCriteria),
        true,
      );
      return;
    }
    showResults(list, kind === "name");
    // The screens count what a fragment or formula search found; a CAS
    // number is one substance.
    message(
      kind === "cas"
        ? ""
        : kind === "formel"
          ? kTexts.formulasFound(list.length)
          : kTexts.fragmentsFound(list.length),
    );
  }

  function searchSoon() {
    clearTimeout(timer);
    const text = $("eingabe").value.trim();
    if (text === "") {
      if (pending) pending.abort();
      lastAsked = "";
      clearResults();
      message("", false);
      return;
    }
    timer = setTimeout(() => search(text), kDebounceMs);
  }

  // Enter searches at once; with one substance found, it opens it.
  async function searchNow(event) {
    event.preventDefault();
    clearTimeout(timer);
    const text = $("eingabe").value.trim();
    if (text === "") return;
    await search(text, true);
    const links = $("trefferliste").querySelectorAll("a");
    if (links.length === 1) {
      location.hash = links[0].getAttribute("href");
    } else if (links.length > 1) {
      links[0].focus();
    }
  }

  // Up and down move between the results and the field.
  function moveInResults(event) {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    const links = Array.from($("trefferliste").querySelectorAll("a"));
    if (links.length === 0) return;
    const at = links.indexOf(document.activeElement);
    if (event.target === $("eingabe")) {
      if (event.key !== "ArrowDown") return;
      links[0].focus();
    } else if (at >= 0) {
      if (event.key === "ArrowDown") links[Math.min(at + 1, links.length - 1)].focus();
      else if (at === 0) $("eingabe").focus();
      else links[at - 1].focus();
    } else {
      return;
    }
    event.preventDefault();
  }

  // --- The substance page.

  // A number as the screen shows it: the decimal comma, fixed decimals.
  function decimal(value, decimals) {
    if (value == null || value === "") return "";
    const n = Number(value);
    if (!Number.isFinite(n)) return String(value);
    return n.toFixed(decimals).replace(".", ",");
  }

  function withUnit(value, unit) {
    return value == null || value === "" ? "" : value + unit;
  }

  function setText(id, text) {
    $(id).textContent = text == null ? "" : text;
  }

  let shownCas = "";

  function fillSubstance(s) {
    const names = s.names || [];
    setText("substanz-titel", names.length ? names[0] : s.cas);
    setText("casnr", s.cas);
    setText("summenformel", s.formula);
    setText("molmasse", decimal(s.molar_mass, 2));
    setText("schmelzpunkt", withUnit(s.melting_point, "°C"));
    setText("siedepunkt", withUnit(s.boiling_point, "°C"));
    setText("dichte", withUnit(s.density, " g/ml"));
    setText("dampfdruck", s.vapour_pressure);
    setText("geruchsschwelle", withUnit(s.odour_threshold, " mg/m3"));
    setText("faktor-a", decimal(s.ppm_to_mg_m3, 4));
    setText("faktor-b", decimal(s.mg_m3_to_ppm, 4));
    setText("bemerkung", s.remark);
    $("namen").replaceChildren(
      ...names.map((n) => {
        const li = document.createElement("li");
        li.textContent = n;
        return li;
      }),
    );
    $("stammdaten-teil").hidden = false;
    $("namen-teil").hidden = false;
    $("blatt-teil").hidden = false;
  }

  // The sheet as the printer gets it, for printing from the browser; the
  // form feed at its end is the printer's.
  async function fillSheet(cas, signal) {
    const sheetPath = "/api/sheet/" + encodeURIComponent(cas.trim());
    $("herunterladen").href = sheetPath;
    $("blatt").textContent = "";
    $("substanz").classList.remove("blatt-bereit");
    let response;
    try {
      response = await fetch(sheetPath, { signal: signal });
    } catch (e) {
      return;
    }
    if (!response.ok) return;
    const text = await response.text();
    if (signal.aborted) return;
    $("blatt").textContent = text.replace(/\r\n/g, "\n").replace(/\n\f\n?$/, "");
    $("substanz").classList.add("blatt-bereit");
  }

  let substanceRequest = null;

  async function openSubstance(cas) {
    $("suche").hidden = true;
    $("substanz").hidden = false;
    if (cas === shownCas) {
      $("substanz-titel").focus();
      return;
    }
    shownCas = cas;
    if (substanceRequest) substanceRequest.abort();
    const controller = new AbortController();
    substanceRequest = controller;
    setText("substanz-titel", cas);
    setText("casnr", cas);
    setText("substanz-meldung", kTexts.loading);
    for (const part of ["stammdaten-teil", "namen-teil", "blatt-teil"]) $(part).hidden = true;
    let answer;
    try {
      answer = await apiGet(casPath(cas), controller.signal);
    } catch (e) {
      return;
    }
    if (controller.signal.aborted) return;
    const list = answer.ok ? substancesOf(answer.body) : [];
    if (list.length === 0) {
      shownCas = "";
      setText("substanz-meldung", answer.ok ? "" : answer.message);
      $("substanz-titel").focus();
      return;
    }
    setText("substanz-meldung", "");
    fillSubstance(list[0]);
    document.title = $("substanz-titel").textContent + " – VORELIS";
    $("substanz-titel").focus();
    fillSheet(list[0].cas, controller.signal);
  }

  function openSearch() {
    $("substanz").hidden = true;
    $("suche").hidden = false;
    document.title = "VORELIS – Trivialnamen chemischer Substanzen";
    $("eingabe").focus();
  }

  // #/cas/64-17-5 is a substance; anything else the search.
  function route() {
    const m = /^#\/cas\/([^/]+)$/.exec(location.hash);
    if (m) {
      let cas;
      try {
        cas = decodeURIComponent(m[1]);
      } catch (e) {
        cas = m[1];
      }
      openSubstance(cas);
    } else {
      openSearch();
    }
  }

  // --- The database's state, under the title.

  async function showInfo() {
    const answer = await apiGet("/api/info").catch(() => null);
    if (!answer || !answer.ok || !answer.body) return;
    const info = answer.body;
    const parts = [];
    // The ISO date in the German form.
    const date = /^(\d{4})-(\d{2})-(\d{2})$/.exec(info.date || "");
    if (date) parts.push("Datenbank vom " + date[3] + "." + date[2] + "." + date[1]);
    if (info.substances != null) parts.push(info.substances + " Substanzen");
    if (info.names != null) parts.push(info.names + " Trivialnamen");
    if (info.version) parts.push("Version " + info.version);
    setText("stand", parts.join(" · "));
  }

  document.addEventListener("DOMContentLoaded", () => {
    $("eingabe").addEventListener("input", searchSoon);
    for (const id of ["art", "exakt", "umlaute"]) $(id).addEventListener("change", searchSoon);
    $("suchform").addEventListener("submit", searchNow);
    $("suche").addEventListener("keydown", moveInResults);
    $("drucken").addEventListener("click", () => window.print());
    document.addEventListener("keydown", (event) => {
      if (event.key === "Escape" && !$("substanz").hidden) location.hash = "#/";
    });
    window.addEventListener("hashchange", route);
    route();
    showInfo();
  });
})();
