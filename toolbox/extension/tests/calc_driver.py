#!/usr/bin/python3
# Drives LibreOffice Calc, headless, for the extension's tests and benchmark.
#
#   calc_driver.py <work folder> <actions.json>
#
# Starts Calc with a profile of its own in <work folder> (French number
# formats, English menus), talks to it over a pipe with Python-UNO, runs the
# actions of the JSON list one after the other and prints one JSON list with
# the answer of each. Calc is ended in every case. Exit status 0 when every
# action ran, 1 otherwise (the answers then end with {"failed": ...}).
#
# Actions, each an object with one key:
#   {"install": "<.oxt>"}          the extension into the profile (the
#                                   deployment service unopkg uses)
#   {"new": true} / {"open": "<file>"} / {"save": "<file>"} / {"close": true}
#   {"select": "C5"}                the cell the user clicks
#   {"type": ["B2", "=..."]}        a cell's formula in the user's syntax
#   {"menu": "<subcommand>"}        the entry of the suite's menu that runs it
#   {"entries": true}               the titles of the menu and toolbar entries
#   {"read": "C5:E6"}               the cells: kind, text shown, value, formula
#   {"copy": "text"} / {"clipboard": true}
#                                   text put on / read from the clipboard
#   {"bench": {"cells": 1000, "rounds": 5}}
#                                   seconds per recalculation of that many
#                                   KZ4XL_LETTERS cells and BAHTTEXT cells

import json
import os
import shutil
import signal
import subprocess
import sys
import threading
import time

import uno
import unohelper
from com.sun.star.beans import PropertyValue
from com.sun.star.datatransfer import XTransferable, DataFlavor
from com.sun.star.task import XInteractionHandler
from com.sun.star.ucb import XCommandEnvironment, XProgressHandler

# Seconds a whole run may take.
TIME_LIMIT = 150

PROFILE_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>fr-FR</value></prop></item>
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooLocale" oor:op="fuse"><value>en-US</value></prop></item>
</oor:items>
"""


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


class Approving(unohelper.Base, XCommandEnvironment, XInteractionHandler, XProgressHandler):
    """Says yes to what the installation of an extension asks."""

    def getInteractionHandler(self):
        return self

    def getProgressHandler(self):
        return self

    def handle(self, request):
        for choice in request.getContinuations():
            if choice.queryInterface(uno.getTypeByName("com.sun.star.task.XInteractionApprove")):
                choice.select()
                return

    def push(self, status):
        pass

    def update(self, status):
        pass

    def pop(self):
        pass


class PlainText(unohelper.Base, XTransferable):
    def __init__(self, text):
        self._text = text
        self._flavor = DataFlavor()
        self._flavor.MimeType = "text/plain;charset=utf-16"
        self._flavor.HumanPresentableName = "Unicode-Text"
        self._flavor.DataType = uno.getTypeByName("string")

    def getTransferData(self, flavor):
        return self._text

    def getTransferDataFlavors(self):
        return (self._flavor,)

    def isDataFlavorSupported(self, flavor):
        return flavor.MimeType.startswith("text/plain")


class Calc:
    started = None  # the Calc started, even before it answers

    def __init__(self, folder):
        self.folder = folder
        profile = os.path.join(folder, "profile")
        os.makedirs(os.path.join(profile, "user"), exist_ok=True)
        with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w", encoding="utf-8") as f:
            f.write(PROFILE_SETTINGS)
        home = os.path.join(folder, "home")
        os.makedirs(home, exist_ok=True)
        self.pipe = "kzcalc%d" % os.getpid()
        environment = dict(os.environ, HOME=home, SAL_USE_VCLPLUGIN="svp")
        self.process = subprocess.Popen(
            [shutil.which("soffice"), "--headless", "--invisible", "--norestore", "--nologo",
             "--nodefault", "--nolockcheck", "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
             "--accept=pipe,name=%s;urp;" % self.pipe],
            env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            # Its own process group: the launcher starts the office as a child,
            # and both are ended together.
            start_new_session=True)
        Calc.started = self
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.time() + 60
        while True:
            try:
                self.ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe)
                break
            except Exception:
                if time.time() > deadline or self.process.poll() is not None:
                    raise RuntimeError("LibreOffice did not answer")
                time.sleep(0.1)
        self.smgr = self.ctx.ServiceManager
        self.desktop = self.smgr.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx)
        self.doc = None

    def end(self):
        try:
            self.desktop.terminate()
        except Exception:
            pass
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.kill()

    def kill(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except OSError:
            pass
        self.process.wait()

    # ------------------------------------------------------------ actions

    def install(self, path):
        manager = self.ctx.getValueByName("/singletons/com.sun.star.deployment.ExtensionManager")
        package = manager.addExtension(uno.systemPathToFileUrl(os.path.abspath(path)), (), "user", None,
                                       Approving())
        if package is None:
            raise RuntimeError("the extension was not installed")
        return package.getIdentifier().Value

    def new(self, _):
        self.doc = self.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                                     (prop("Hidden", True),))
        return True

    def open(self, path):
        self.doc = self.desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(path)), "_blank",
                                                     0, (prop("Hidden", True),))
        return self.doc is not None

    def save(self, path):
        self.doc.storeAsURL(uno.systemPathToFileUrl(os.path.abspath(path)), (prop("FilterName", "calc8"),))
        return True

    def close(self, _):
        self.doc.close(True)
        self.doc = None
        return True

    def _sheet(self):
        return self.doc.Sheets.getByIndex(0)

    def select(self, name):
        self.doc.getCurrentController().select(self._sheet().getCellRangeByName(name))
        return True

    def _dispatch(self, url, arguments=()):
        helper = self.smgr.createInstanceWithContext("com.sun.star.frame.DispatchHelper", self.ctx)
        frame = self.doc.getCurrentController().getFrame()
        return helper.executeDispatch(frame, url, "", 0, arguments)

    def type(self, cell_and_text):
        # In the user's own syntax (French: "1234,5"), as typed into the cell.
        # (Typing through the dispatcher's EnterString crashes a headless
        # office after a few dozen cells.)
        cell, text = cell_and_text
        self._sheet().getCellRangeByName(cell).FormulaLocal = text
        return True

    def _addon_entries(self, kind):
        provider = self.smgr.createInstanceWithContext("com.sun.star.configuration.ConfigurationProvider",
                                                       self.ctx)
        access = provider.createInstanceWithArguments(
            "com.sun.star.configuration.ConfigurationAccess",
            (prop("nodepath", "/org.openoffice.Office.Addons/AddonUI/" + kind),))
        entries = []
        for name in access.getElementNames():
            node = access.getByName(name)
            # A menu holds its entries in "Submenu"; a toolbar holds them itself.
            menu = kind == "OfficeMenuBar"
            items = node.getByName("Submenu") if menu else node
            for item_name in sorted(items.getElementNames()):
                item = items.getByName(item_name)
                entries.append({"menu": node.getByName("Title") if menu else name,
                                "title": item.getByName("Title"), "url": item.getByName("URL")})
        return entries

    def entries(self, _):
        return {"menu": self._addon_entries("OfficeMenuBar"), "toolbar": self._addon_entries("OfficeToolBar")}

    def menu(self, subcommand):
        for entry in self._addon_entries("OfficeMenuBar"):
            if entry["url"].endswith(":" + subcommand):
                self._dispatch(entry["url"])
                return entry["title"]
        raise RuntimeError("no menu entry runs " + subcommand)

    def copy(self, text):
        """Puts `text` on the office's clipboard, as another program would."""
        clipboard = self.smgr.createInstanceWithContext("com.sun.star.datatransfer.clipboard.SystemClipboard",
                                                        self.ctx)
        clipboard.setContents(PlainText(text), None)
        return True

    def clipboard(self, _):
        """The text on the office's clipboard, or None."""
        clipboard = self.smgr.createInstanceWithContext("com.sun.star.datatransfer.clipboard.SystemClipboard",
                                                        self.ctx)
        contents = clipboard.getContents()
        if contents is None:
            return None
        for flavor in contents.getTransferDataFlavors():
            if flavor.MimeType.startswith("text/plain"):
                return contents.getTransferData(flavor)
        return None

    def read(self, name):
        cells = self._sheet().getCellRangeByName(name)
        address = cells.getRangeAddress()
        rows = []
        for r in range(address.EndRow - address.StartRow + 1):
            row = []
            for c in range(address.EndColumn - address.StartColumn + 1):
                cell = cells.getCellByPosition(c, r)
                row.append({"kind": cell.getType().value, "text": cell.getString(),
                            "value": cell.getValue(), "formula": cell.getFormula()})
            rows.append(row)
        return rows

    def bench(self, settings):
        cells = int(settings.get("cells", 1000))
        rounds = int(settings.get("rounds", 5))
        sheets = self.doc.Sheets
        sheets.insertNewByName("Lettres", 1)
        sheets.insertNewByName("Baht", 2)
        peers = {
            "letters": (sheets.getByName("Lettres"),
                        '=KZ4XL_LETTERS(A%d;"Français (Standard)";"euro";"euros";"M";"cent";"cents";"M")'),
            "bahttext": (sheets.getByName("Baht"), "=BAHTTEXT(A%d)"),
        }
        for sheet, formula in peers.values():
            sheet.getCellRangeByPosition(0, 0, 0, cells - 1).setDataArray(
                tuple((float(i) + 0.25,) for i in range(cells)))
            sheet.getCellRangeByPosition(1, 0, 1, cells - 1).setFormulaArray(
                tuple((formula % (i + 1),) for i in range(cells)))
        times = {name: [] for name in peers}
        for round_number in range(rounds):
            for name, (sheet, _) in peers.items():
                # New amounts each round: every cell is computed again, then
                # read so that none is left for later.
                amounts = tuple((float(i * 7 + round_number * 13) + 0.5,) for i in range(cells))
                start = time.perf_counter()
                sheet.getCellRangeByPosition(0, 0, 0, cells - 1).setDataArray(amounts)
                written = sheet.getCellRangeByPosition(1, 0, 1, cells - 1).getDataArray()
                times[name].append(time.perf_counter() - start)
                if any(not row[0] for row in written):
                    raise RuntimeError("a cell of %s stayed empty" % name)
        return times


def main():
    folder, actions_file = sys.argv[1], sys.argv[2]
    with open(actions_file, encoding="utf-8") as f:
        actions = json.load(f)
    answers = []
    status = 0
    calc = None

    # A Calc that hangs (a dialog nobody sees, a helper that never answers)
    # ends the run instead of the test.
    def give_up():
        if Calc.started is not None:
            Calc.started.kill()
        json.dump(answers + [{"failed": "no answer from Calc within %d s" % TIME_LIMIT}], sys.stdout)
        sys.stdout.write("\n")
        sys.stdout.flush()
        os._exit(1)

    watchdog = threading.Timer(TIME_LIMIT, give_up)
    watchdog.daemon = True
    watchdog.start()
    try:
        calc = Calc(folder)
        print("calc_driver: connected", file=sys.stderr, flush=True)
        for action in actions:
            (name, argument), = action.items()
            print("calc_driver: %s" % name, file=sys.stderr, flush=True)
            answers.append({name: getattr(calc, name)(argument)})
    except Exception as error:
        answers.append({"failed": "%s: %s" % (type(error).__name__, error)})
        status = 1
    finally:
        if calc is not None:
            calc.end()
        watchdog.cancel()
    json.dump(answers, sys.stdout, ensure_ascii=False)
    sys.stdout.write("\n")
    return status


if __name__ == "__main__":
    sys.exit(main())
