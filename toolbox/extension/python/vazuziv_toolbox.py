# The suite inside Calc: the worksheet function KZ4XL_LETTERS and the commands
# of the "Vazuziv" menu and toolbar.
#
# Everything is done by the helper program KZTlbx48, found beside the suite's
# programs and always started from an argument vector, never through a shell:
# nothing a user types in a cell is ever run. The worksheet function keeps one
# helper per Calc session in its line mode (a JSON array of the eight
# arguments a line in, {"text": ...} or {"error": ...} a line out); each menu
# command runs the helper once with its subcommand and waits for it, so its
# windows are modal over the sheet.

import json
import os
import re
import subprocess
import threading

import uno
import unohelper
from com.sun.star.datatransfer import XTransferable, DataFlavor
from com.sun.star.frame import XDispatch, XDispatchProvider
from com.sun.star.lang import XInitialization
from org.vazuziv.toolbox import XAmountInWords

EXTENSION_ID = "org.vazuziv.toolbox"
HELPER_NAME = "KZTlbx48"
# Written at packing time beside this file: the folders where the suite's
# programs are installed, one a line, the first holding the helper wins.
PROGRAM_FOLDER_FILE = "program_folder.txt"

# A value of a column the helper calls a number ("N" in its kinds line):
# digits, then "." or "," and the decimals. A reference or a description
# stays a text however it looks.
NUMBER = re.compile(r"^-?\d+([.,]\d+)?$")


def _extension_folder(ctx):
    provider = ctx.getValueByName("/singletons/com.sun.star.deployment.PackageInformationProvider")
    location = provider.getPackageLocation(EXTENSION_ID) if provider else ""
    return uno.fileUrlToSystemPath(location) if location else ""


def helper_program(ctx):
    """The helper's full path, or None when no candidate folder holds it."""
    # The suite's own override of its program folder replaces the folder
    # written at packing time.
    folders = [os.environ.get("KZ_PROGRAM_DIR", "")]
    if not folders[0]:
        listing = os.path.join(_extension_folder(ctx), PROGRAM_FOLDER_FILE)
        try:
            with open(listing, encoding="utf-8") as f:
                folders = [line.strip() for line in f if line.strip()]
        except OSError:
            folders = []
    for folder in folders:
        candidate = os.path.join(folder, HELPER_NAME)
        if os.path.isfile(candidate) and os.access(candidate, os.X_OK):
            return candidate
    return None


MISSING_HELPER = ("Le programme %s est introuvable à côté des programmes de Vazuziv : "
                  "réinstallez Vazuziv." % HELPER_NAME)


class LettersSession:
    """One helper in line mode for the whole Calc session."""

    def __init__(self, ctx):
        self._ctx = ctx
        self._lock = threading.Lock()
        self._process = None

    def _start(self):
        program = helper_program(self._ctx)
        if program is None:
            return False
        # The line mode shows no window of its own; a message of the helper's
        # start-up (settings unreadable...) is shown on the user's screen, and
        # once the helper has ended on it, its text goes into the cell.
        self._process = subprocess.Popen([program, "letters", "--lines"],
                                         stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, close_fds=True)
        return True

    def ask(self, arguments):
        line = (json.dumps(arguments, ensure_ascii=False, allow_nan=False) + "\n").encode("utf-8")
        with self._lock:
            # A helper that ended (killed, crashed) is started again once.
            for _attempt in range(2):
                if self._process is None or self._process.poll() is not None:
                    if not self._start():
                        return {"error": MISSING_HELPER}
                try:
                    self._process.stdin.write(line)
                    self._process.stdin.flush()
                    answer = self._process.stdout.readline()
                except OSError:
                    answer = b""
                if answer:
                    try:
                        return json.loads(answer.decode("utf-8"))
                    except ValueError:
                        return {"error": "Réponse illisible du programme %s." % HELPER_NAME}
                reason = self._reason_of_end()
                self._process = None
            return {"error": reason or "Le programme %s ne répond pas." % HELPER_NAME}

    def _reason_of_end(self):
        """The last French line the helper wrote before it ended."""
        try:
            self._process.stdin.close()
            self._process.wait(5)
            lines = self._process.stderr.read().decode("utf-8", "replace").splitlines()
        except (OSError, subprocess.TimeoutExpired):
            self._process.kill()
            return ""
        lines = [line for line in lines if line.strip() and not line.startswith("QStandardPaths")]
        return lines[-1] if lines else ""


_sessions = {}
_sessions_lock = threading.Lock()


def _session(ctx):
    with _sessions_lock:
        if "letters" not in _sessions:
            _sessions["letters"] = LettersSession(ctx)
        return _sessions["letters"]


class AmountInWords(unohelper.Base, XAmountInWords):
    def __init__(self, ctx):
        self.ctx = ctx

    def kz4xlLetters(self, ValueGiven, Language, MonnaieSingulier, MonnaiePluriel, UO,
                     CentSingulier, CentPluriel, CO):
        try:
            arguments = [float(ValueGiven), Language, MonnaieSingulier, MonnaiePluriel, UO,
                         CentSingulier, CentPluriel, CO]
            answer = _session(self.ctx).ask(arguments)
        except ValueError:
            return "NA()"
        if "text" in answer:
            return answer["text"]
        return answer.get("error", "")


class TextTransferable(unohelper.Base, XTransferable):
    """Plain text for the system clipboard."""

    def __init__(self, text):
        self._text = text
        flavor = DataFlavor()
        flavor.MimeType = "text/plain;charset=utf-16"
        flavor.HumanPresentableName = "Unicode-Text"
        flavor.DataType = uno.getTypeByName("string")
        self._flavor = flavor

    def getTransferData(self, flavor):
        return self._text

    def getTransferDataFlavors(self):
        return (self._flavor,)

    def isDataFlavorSupported(self, flavor):
        return flavor.MimeType.startswith("text/plain")


def rows_of(text):
    """The helper's rows: one article a line (CR LF), one field a tab-ended column."""
    rows = []
    for line in text.replace("\r\n", "\n").split("\n"):
        if line == "":
            continue
        fields = line.split("\t")
        if fields and fields[-1] == "":
            fields.pop()
        rows.append(fields)
    return rows


PROTOCOL = "vnd.vazuziv.toolbox:"


class Commands(unohelper.Base, XInitialization, XDispatchProvider, XDispatch):
    """The entries of the menu and toolbar, "vnd.vazuziv.toolbox:<subcommand>",
    run in the window whose menu was used."""

    # Subcommands whose standard output goes to the sheet, to the clipboard, or nowhere.
    TO_SHEET = ("getart",)
    TO_CLIPBOARD = ("lettersshow",)
    PLAIN = ("setfields", "discount", "setaddress", "webupdate", "runkz", "runcvbs", "about")

    def __init__(self, ctx, *arguments):
        self.ctx = ctx
        self.frame = None

    def initialize(self, arguments):
        if arguments:
            self.frame = arguments[0]

    def queryDispatch(self, url, target, flags):
        if url.Protocol == PROTOCOL and url.Path in self.TO_SHEET + self.TO_CLIPBOARD + self.PLAIN:
            return self
        return None

    def queryDispatches(self, requests):
        return tuple(self.queryDispatch(r.FeatureURL, r.FrameName, r.SearchFlags) for r in requests)

    def addStatusListener(self, listener, url):
        pass

    def removeStatusListener(self, listener, url):
        pass

    def dispatch(self, url, arguments):
        self.run(url.Path)

    def run(self, command):
        if command not in self.TO_SHEET + self.TO_CLIPBOARD + self.PLAIN:
            return
        program = helper_program(self.ctx)
        if program is None:
            self._tell(MISSING_HELPER)
            return
        # The picked rows come after the line of their columns' kinds.
        arguments = [program, command] + (["--kinds"] if command in self.TO_SHEET else [])
        try:
            done = subprocess.run(arguments, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, close_fds=True)
        except OSError as error:
            self._tell("Le programme %s ne peut être démarré : %s" % (program, error.strerror))
            return
        if done.returncode != 0:
            message = done.stderr.decode("utf-8", "replace").strip()
            if message:
                self._tell(message)
            return
        text = done.stdout.decode("utf-8", "replace")
        if command in self.TO_SHEET and text.strip():
            kinds, _, rows = text.partition("\r\n")
            self._to_sheet(rows_of(rows), rows_of(kinds + "\r\n")[0] if kinds else [])
            self._to_clipboard(rows)
        elif command in self.TO_CLIPBOARD and text.strip():
            self._to_clipboard(text.rstrip("\r\n"))

    def _document(self):
        if self.frame is not None and self.frame.getController() is not None:
            return self.frame.getController().getModel()
        desktop = self.ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx)
        return desktop.getCurrentComponent()

    def _to_sheet(self, rows, kinds):
        document = self._document()
        if document is None or not hasattr(document, "Sheets"):
            return
        controller = document.getCurrentController()
        selection = controller.getSelection()
        if hasattr(selection, "getRangeAddress"):
            address = selection.getRangeAddress()
            sheet = document.Sheets.getByIndex(address.Sheet)
            top, left = address.StartRow, address.StartColumn
        else:
            sheet = controller.getActiveSheet()
            top, left = 0, 0
        for r, fields in enumerate(rows):
            for c, value in enumerate(fields):
                cell = sheet.getCellByPosition(left + c, top + r)
                if c < len(kinds) and kinds[c] == "N" and NUMBER.match(value):
                    cell.setValue(float(value.replace(",", ".")))
                else:
                    cell.setString(value)

    def _to_clipboard(self, text):
        try:
            clipboard = self.ctx.ServiceManager.createInstanceWithContext(
                "com.sun.star.datatransfer.clipboard.SystemClipboard", self.ctx)
            clipboard.setContents(TextTransferable(text), None)
        except Exception:
            # A session without a clipboard (headless) still gets the rows.
            pass

    def _tell(self, message):
        document = self._document()
        try:
            window = document.getCurrentController().getFrame().getContainerWindow()
            toolkit = self.ctx.ServiceManager.createInstanceWithContext("com.sun.star.awt.Toolkit", self.ctx)
            box = toolkit.createMessageBox(window, uno.Enum("com.sun.star.awt.MessageBoxType", "ERRORBOX"),
                                           1, "Vazuziv", message)
            box.execute()
        except Exception:
            pass


g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(AmountInWords, "org.vazuziv.toolbox.AmountInWords",
                                         ("com.sun.star.sheet.AddIn",))
g_ImplementationHelper.addImplementation(Commands, "org.vazuziv.toolbox.Commands",
                                         ("com.sun.star.frame.ProtocolHandler",))
