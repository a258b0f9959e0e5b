<?php
// The installer's own unpack script. The installer uploads it over FTP into its work folder under
// a name nobody can guess, with the archive beside it, and fills in the values below. It answers
// only POST requests that carry the token. It unpacks the archive into the folder that holds the
// work folder (the package folder) in short steps that resume where the last one stopped, so
// PHP's time and memory limits never cut it short, and lists what it wrote with sizes and CRC-32s
// so the installer can check every file. It never runs, includes or evaluates anything it unpacks.
//
// Requests: POST (form fields in the body, never in the URL, so the token stays out of access
// logs): t=TOKEN, n=NONCE (32 hex digits, fresh per request), cmd=..., and the command's fields.
//   cmd=probe name=N    make folder N in the package folder and the file N/probe.txt  -> "ok"
//   cmd=unprobe name=N  remove them again                                          -> "ok"
//   cmd=unpack          one step -> "more BYTES" | "done FILES" followed by "refused NAME" lines
//   cmd=list from=I     sizes and CRC-32s of the written files from number I on
//                       -> "next I" | "end", then one "SIZE CRC32 PATH" line per file (folders
//                       as "0 00000000 PATH/")
//   cmd=inventory from=I sizes and SHA-256s of the files below the package folder (the work
//                       folder and links left out), sorted by path, from number I on
//                       -> "next I" | "end", then one "SIZE SHA256 PATH" line per file; needs no
//                       archive, and the script stays until cmd=end
//   cmd=end             remove the archive, the side files and this script -> "ok"
// Failures answer "error TEXT". Every answer with status 200 ends with a line "mac HEX": the
// HMAC-SHA256, keyed with KEY, of NONCE "\n" and everything before that line. The key travels
// only inside this file (over FTP), so the web server's word alone, or an answer recorded for an
// earlier request, proves nothing to the installer. A missing or wrong token gets 403; once the
// script has ended (after "end" of the list, or cmd=end) every request gets 410.

error_reporting(0);
@ini_set('display_errors', '0');
header('Content-Type: text/plain; charset=utf-8');
header('Cache-Control: no-store');

$TOKEN = '@TOKEN@';
$KEY = '@KEY@';
$ARCHIVE = '@ARCHIVE@';
$KIND = '@KIND@';
// The side files get names of their own, unrelated to this script's: knowing the script's URL
// (an access log shows it) does not lead to the archive or to what was unpacked.
$STATE_NAME = '@STATE@';
$LIST_NAME = '@LIST@';
$NONCE = '';

function answer($text, $status = 200)
{
    global $KEY, $NONCE;
    http_response_code($status);
    if ($status == 200) $text .= 'mac ' . hash_hmac('sha256', $NONCE . "\n" . $text, $KEY) . "\n";
    echo $text;
    exit;
}

function field($name)
{
    return isset($_POST[$name]) && is_string($_POST[$name]) ? $_POST[$name] : '';
}

if (strlen($TOKEN) < 32 || strlen($KEY) < 32 || $_SERVER['REQUEST_METHOD'] !== 'POST' ||
    !hash_equals($TOKEN, field('t')) || !preg_match('/^[0-9a-f]{32}$/', field('n'))) {
    answer("denied\n", 403);
}
$NONCE = field('n');

$STARTED = microtime(true);
$limit = (int)ini_get('max_execution_time');
// A step stops well inside the time PHP allows (which on some systems counts CPU time only, so
// the wall clock is the safe side).
$BUDGET = $limit > 0 ? max(0.3, min(4.0, $limit * 0.3)) : 4.0;
const CHUNK = 65536;

$TARGET = dirname(__DIR__);
$WORK = basename(__DIR__);
$STATE_FILE = __DIR__ . '/' . $STATE_NAME;
$LIST_FILE = __DIR__ . '/' . $LIST_NAME;

function out_of_time()
{
    global $STARTED, $BUDGET;
    return microtime(true) - $STARTED > $BUDGET;
}

// The parts of a path below the package folder, or false for anything that could leave it or
// reach the work folder: absolute names, drive prefixes, empty, "." and ".." parts, backslashes
// and control characters.
function path_parts($path)
{
    global $WORK;
    if ($path === '' || $path[0] === '/' || preg_match('/[\x00-\x1f\x7f\\\\]/', $path)) return false;
    if (strlen($path) > 1 && $path[1] === ':') return false;
    $parts = explode('/', rtrim($path, '/'));
    foreach ($parts as $part) {
        if ($part === '' || $part === '.' || $part === '..') return false;
    }
    if ($parts[0] === $WORK) return false;
    return $parts;
}

// Where an archive entry goes: the archive's top folder is replaced by the package folder. Null
// for the top folder itself and for entries outside any folder (the installer sends those over
// FTP); false for a name that is refused.
function map_entry($name)
{
    if ($name === '' || $name[0] === '/') return false;
    foreach (explode('/', $name) as $part) {
        if ($part === '..') return false;
    }
    $cut = strpos($name, '/');
    if ($cut === false) return null;
    $rest = substr($name, $cut + 1);
    if ($rest === '' || $rest === '/') return null;
    return path_parts($rest);
}

// Makes the folders of parts (all of them, or all but the last) below the package folder and
// returns the path of the last one made; false when one is a link or not a folder.
// Folders get PHP's own default mode (0777 less the umask), as the web server makes them: the
// installer's permission pass leaves items at that default alone.
function make_folders($parts, $count)
{
    global $TARGET;
    $path = $TARGET;
    for ($i = 0; $i < $count; $i++) {
        $path .= '/' . $parts[$i];
        if (is_link($path)) return false;
        if (is_dir($path)) continue;
        if (file_exists($path) || !@mkdir($path, 0777)) return false;
    }
    return $path;
}

// The state holds archive names, which need not be UTF-8: serialize keeps their bytes, where JSON
// would give up on them.
function load_state()
{
    global $STATE_FILE;
    $text = @file_get_contents($STATE_FILE);
    $state = is_string($text) && $text !== '' ? @unserialize($text, array('allowed_classes' => false)) : false;
    if (!is_array($state)) {
        $state = array('pos' => 0, 'index' => 0, 'current' => null, 'bytes' => 0, 'files' => 0,
                       'refused' => array(), 'ext' => tar_no_extensions(), 'zeros' => 0, 'seen' => array(),
                       'done' => false);
    }
    return $state;
}

function save_state($state)
{
    global $STATE_FILE;
    if (@file_put_contents($STATE_FILE, serialize($state), LOCK_EX) === false) answer("error cannot save the state\n");
}

// One answer line per refusal: control characters in a name cannot break the answer's lines.
function refuse(&$state, $name, $why)
{
    if (count($state['refused']) < 200) $state['refused'][] = $why . ' ' . preg_replace('/[\x00-\x1f\x7f]/', '?', $name);
}

// Written files and folders (with their "/") go into the list that cmd=list reports on.
function listed(&$state, $parts, $folder)
{
    global $LIST_FILE;
    if (@file_put_contents($LIST_FILE, implode('/', $parts) . ($folder ? "/\n" : "\n"), FILE_APPEND | LOCK_EX) === false) {
        answer("error cannot write the file list\n");
    }
    if (!$folder) $state['files']++;
}

function file_written(&$state, $parts)
{
    listed($state, $parts, false);
}

function folder_made(&$state, $parts, $name)
{
    if (make_folders($parts, count($parts)) === false) refuse($state, $name, 'unwritable');
    else listed($state, $parts, true);
}

// ---- the installer's list of entries ----

// The entries the installer lets this script write, from the end of this file: one line per
// archive entry, "SIZE CRC32 NAME" for a file and "0 00000000 NAME/" for a folder, NAME as the
// installer's archive reader gives it. Nothing else is written: an entry this script reads
// differently from the installer cannot land under a name the installer does not know.
// name => array(size, crc32, times listed).
function entry_list()
{
    static $list = null;
    if ($list !== null) return $list;
    $list = array();
    $text = (string)@file_get_contents(__FILE__, false, null, __COMPILER_HALT_OFFSET__);
    foreach (explode("\n", $text) as $line) {
        if (!preg_match('/^([0-9]{1,10}) ([0-9a-f]{8}) (.+)$/s', $line, $m)) continue;
        $times = isset($list[$m[3]]) ? $list[$m[3]][2] + 1 : 1;
        $list[$m[3]] = array((int)$m[1], $m[2], $times);
    }
    return $list;
}

// The list's record for an entry about to be written: null when the installer did not list it,
// false for an earlier entry of a name the archive holds again (the last one is what the
// installer expects, so only that one is written).
function listed_entry(&$state, $name)
{
    $list = entry_list();
    if (!isset($list[$name])) return null;
    $record = $list[$name];
    if ($record[2] > 1) {
        $seen = isset($state['seen'][$name]) ? $state['seen'][$name] + 1 : 1;
        $state['seen'][$name] = $seen;
        if ($seen < $record[2]) return false;
    }
    return $record;
}

// ---- writing one file ----

function target_path($parts)
{
    global $TARGET;
    return $TARGET . '/' . implode('/', $parts);
}

// Opens the file an entry becomes: new, or an earlier step's file at done bytes to go on with it.
// A link is never written through: whatever is at the name is removed first and the file made
// anew with 'x' (which fails on anything that came back in between), and a file to go on with
// must still be the plain file an earlier step made.
function open_target($parts, $done)
{
    $folder = make_folders($parts, count($parts) - 1);
    if ($folder === false) return false;
    $path = $folder . '/' . $parts[count($parts) - 1];
    if ($done == 0) {
        if (is_dir($path) && !is_link($path)) return false;
        if ((is_link($path) || file_exists($path)) && !@unlink($path)) return false;
        return @fopen($path, 'xb');
    }
    if (is_link($path)) return false;
    $handle = @fopen($path, 'r+b');
    if ($handle === false) return false;
    $opened = fstat($handle);
    $named = @lstat($path);
    if ($named === false || $opened['ino'] != $named['ino'] || $opened['dev'] != $named['dev'] || $opened['nlink'] != 1 ||
        fseek($handle, $done) !== 0 || !ftruncate($handle, $done)) {
        fclose($handle);
        return false;
    }
    return $handle;
}

// Writes the current entry ($state['current']) from the pieces $next hands out: its data from the
// start, '' at its end, false when the data is damaged or cut short. An entry goes on over several
// steps; as no inflater outlives a request, a later step produces the data from the start again
// and passes over what is written already (the CRC-32 still takes it in). That costs the step time
// before it writes anything, so once it writes it goes on for half a step's time at least: the
// steps of a large entry stay few. Writing stops at the listed size: an entry with more data, less
// data or another CRC-32 is refused and its file removed. True when the entry is finished (kept or
// refused), false when the time ran out.
function write_entry(&$state, $next)
{
    global $BUDGET;
    $current = &$state['current'];
    $handle = open_target($current['parts'], $current['done']);
    if ($handle === false) {
        refuse($state, $current['name'], 'unwritable');
        return true;
    }
    $hash = hash_init('crc32b');
    $seen = 0;
    $why = null;
    $writing_since = null;
    while (true) {
        $piece = $next();
        if ($piece === false) {
            $why = 'damaged';
            break;
        }
        if ($piece === '') break;
        $length = strlen($piece);
        if ($seen + $length > $current['listed']) {
            $why = 'longer';
            break;
        }
        hash_update($hash, $piece);
        if ($seen + $length > $current['done']) {
            if ($writing_since === null) $writing_since = microtime(true);
            $new = $seen >= $current['done'] ? $piece : substr($piece, $current['done'] - $seen);
            if (fwrite($handle, $new) !== strlen($new)) answer("error cannot write " . $current['name'] . "\n");
            $current['done'] = $seen + $length;
            $state['bytes'] = $current['base'] + $current['done'];
        }
        $seen += $length;
        if ($writing_since !== null && $seen < $current['listed'] && out_of_time() &&
            microtime(true) - $writing_since >= $BUDGET / 2) {
            fclose($handle);
            return false;
        }
    }
    fclose($handle);
    if ($why === null && $seen != $current['listed']) $why = 'shorter';
    if ($why === null && hash_final($hash) !== $current['crc']) $why = 'crc';
    if ($why !== null) {
        @unlink(target_path($current['parts']));
        refuse($state, $current['name'], $why);
    } else {
        file_written($state, $current['parts']);
    }
    return true;
}

// What to do with an entry named $name: its parts below the package folder and the list's record
// when it is to be written; null when it is passed over (refusals noted).
function entry_target(&$state, $name, $special)
{
    $parts = map_entry($name);
    if ($parts === false) {
        refuse($state, $name, 'outside');
        return null;
    }
    if ($parts === null) return null;
    if ($special !== null) {
        refuse($state, $name, $special);
        return null;
    }
    $record = listed_entry($state, $name);
    if ($record === null) refuse($state, $name, 'unlisted');
    if (!is_array($record)) return null;
    if (substr($name, -1) === '/') {
        folder_made($state, $parts, $name);
        return null;
    }
    return array($parts, $record);
}

// The entry that starts now becomes the current one, to be written from its data.
function start_entry(&$state, $name, $target, $size, $extra)
{
    $state['current'] = array_merge(array('name' => $name, 'parts' => $target[0], 'size' => $size,
                                          'listed' => $target[1][0], 'crc' => $target[1][1], 'done' => 0,
                                          'base' => $state['bytes']), $extra);
}

function finish_entry(&$state)
{
    $state['bytes'] = $state['current']['base'] + $state['current']['size'];
    $state['current'] = null;
}

// ---- gzip tar ----
// Headers are read exactly as the installer's reader reads them, and whatever the two could read
// differently is refused by both: an entry named twice over (a GNU long name and a pax path, or
// either of them twice) and a name whose header is not POSIX ustar but holds bytes where ustar
// keeps its name prefix (old tar and GNU headers keep other things there). A header the installer
// takes for the end (a bad checksum or number, an extension header that is too large, more than
// eight of them in a row) ends the archive here too.

const TAR_MAX_EXTENSION = 65536;
const TAR_MAX_EXTENSIONS = 8;

function tar_no_extensions()
{
    return array('count' => 0, 'names' => 0, 'long' => null, 'pax' => null);
}

// An octal header field: leading blanks, digits, then a blank, a NUL or the field's end; -1 for
// anything else or a value above limit.
function tar_octal($field, $limit)
{
    $length = strlen($field);
    $i = 0;
    while ($i < $length && $field[$i] === ' ') $i++;
    $first = $i;
    $value = 0;
    for (; $i < $length && ord($field[$i]) >= 48 && ord($field[$i]) <= 55; $i++) {
        $value = $value * 8 + ord($field[$i]) - 48;
        if ($value > $limit) return -1;
    }
    if ($i == $first) return -1;
    return ($i == $length || $field[$i] === ' ' || $field[$i] === "\0") ? $value : -1;
}

// The checksum field against the block's bytes summed with the field read as blanks; old writers
// summed signed bytes, so either sum counts.
function tar_checksum_ok($block)
{
    $stored = tar_octal(substr($block, 148, 8), 4294967295);
    if ($stored < 0) return false;
    $field = substr($block, 148, 8);
    $unsigned = array_sum(unpack('C*', $block)) - array_sum(unpack('C*', $field)) + 256;
    $signed = array_sum(unpack('c*', $block)) - array_sum(unpack('c*', $field)) + 256;
    return $stored == $unsigned || $stored == $signed;
}

// Text up to the first NUL.
function tar_text($bytes)
{
    $end = strpos($bytes, "\0");
    return $end === false ? $bytes : substr($bytes, 0, $end);
}

// The "path" of a block of pax records ("LENGTH KEY=VALUE\n" each), the last one when there are
// several; '' when there is none. A malformed record ends the reading.
function tar_pax_path($records)
{
    $found = '';
    $length = strlen($records);
    for ($pos = 0; $pos < $length;) {
        $space = strpos($records, ' ', $pos);
        if ($space === false || $space == $pos || $space - $pos > 9) break;
        $digits = substr($records, $pos, $space - $pos);
        if (!preg_match('/^[0-9]+\z/', $digits)) break;
        $size = (int)$digits;
        if ($size <= $space - $pos || $pos + $size > $length || $records[$pos + $size - 1] !== "\n") break;
        $record = substr($records, $space + 1, $pos + $size - $space - 2);
        if (strncmp($record, 'path=', 5) === 0) $found = substr($record, 5);
        $pos += $size;
    }
    return tar_text($found);
}

// The entry's name from its header and the extension headers before it; false when the two
// readers could take it differently.
function tar_entry_name($block, $ext)
{
    if ($ext['names'] > 1) return false;
    if ($ext['long'] !== null) return $ext['long'];
    if ($ext['pax'] !== null) return $ext['pax'];
    $name = tar_text(substr($block, 0, 100));
    $prefix = substr($block, 345, 155);
    if (substr($block, 257, 6) === "ustar\0") {
        $prefix = tar_text($prefix);
        return $prefix === '' ? $name : $prefix . '/' . $name;
    }
    return trim($prefix, "\0") === '' ? $name : false;
}

function read_exactly($gz, $length)
{
    $data = '';
    while (strlen($data) < $length) {
        $part = gzread($gz, min(CHUNK, $length - strlen($data)));
        if ($part === false || $part === '') return false;
        $data .= $part;
    }
    return $data;
}

// Writes the current entry from the archive, which is at the start of the entry's data.
function tar_entry_data($gz, &$state)
{
    $left = $state['current']['size'];
    $next = function () use ($gz, &$left) {
        if ($left <= 0) return '';
        $piece = gzread($gz, min(CHUNK, $left));
        if ($piece === false || $piece === '') return false;
        $left -= strlen($piece);
        return $piece;
    };
    if (!write_entry($state, $next)) return false;
    finish_entry($state);
    return true;
}

// The archive's end as the installer sees it: nothing more is read.
function tar_end(&$state)
{
    $state['done'] = true;
}

function unpack_tar(&$state)
{
    global $ARCHIVE;
    $gz = @gzopen(__DIR__ . '/' . $ARCHIVE, 'rb');
    if ($gz === false) answer("error cannot open the archive\n");
    if ($state['current'] !== null) {
        if (gzseek($gz, $state['current']['data_at']) !== 0) answer("error cannot seek\n");
        if (!tar_entry_data($gz, $state)) return;
    }
    if (gzseek($gz, $state['pos']) !== 0) return tar_end($state);
    while (!out_of_time()) {
        $block = read_exactly($gz, 512);
        if ($block === false) return tar_end($state);
        $state['pos'] += 512;
        // A block without a name counts as an end block, and two in a row end the archive.
        if ($block[0] === "\0") {
            if (++$state['zeros'] >= 2) return tar_end($state);
            continue;
        }
        $state['zeros'] = 0;
        if (!tar_checksum_ok($block)) return tar_end($state);
        $type = $block[156];
        $extension = $type === 'x' || $type === 'g' || $type === 'L' || $type === 'K';
        $size = tar_octal(substr($block, 124, 12), $extension ? TAR_MAX_EXTENSION : 2147483647);
        if ($size < 0) return tar_end($state);
        $padded = (int)(ceil($size / 512) * 512);
        if ($extension) {
            if (++$state['ext']['count'] > TAR_MAX_EXTENSIONS) return tar_end($state);
            $data = read_exactly($gz, $padded);
            if ($data === false) return tar_end($state);
            $state['pos'] += $padded;
            $records = substr($data, 0, $size);
            if ($type === 'L') {
                $state['ext']['long'] = tar_text($records);
                $state['ext']['names']++;
            } elseif ($type === 'x' && ($path = tar_pax_path($records)) !== '') {
                $state['ext']['pax'] = $path;
                $state['ext']['names']++;
            }
            continue;
        }
        $ext = $state['ext'];
        $state['ext'] = tar_no_extensions();
        $data_at = $state['pos'];
        $state['pos'] += $padded;
        $name = tar_entry_name($block, $ext);
        if ($name === false) {
            $shown = $ext['long'] !== null ? $ext['long'] : ($ext['pax'] !== null ? $ext['pax'] : tar_text(substr($block, 0, 100)));
            refuse($state, $shown, 'ambiguous');
            $target = null;
        } else {
            $regular = $type === '0' || $type === "\0" || $type === '7' || $type === '5';
            $target = entry_target($state, $name, $regular ? null : 'special');
        }
        if ($target !== null) {
            start_entry($state, $name, $target, $size, array('data_at' => $data_at));
            if (!tar_entry_data($gz, $state)) return;
        } else {
            $state['bytes'] += $size;
        }
        if (gzseek($gz, $state['pos']) !== 0) return tar_end($state);
    }
}

// ---- zip ----

function zip_entries($handle)
{
    $size = fstat($handle)['size'];
    $tail = min($size, 65557);
    fseek($handle, $size - $tail);
    $buffer = fread($handle, $tail);
    $at = strrpos($buffer, "PK\x05\x06");
    if ($at === false || strlen($buffer) < $at + 22) answer("error no zip directory\n");
    $end = unpack('vdisk/vcd_disk/vhere/vcount/Vcd_size/Vcd_offset', substr($buffer, $at + 4, 16));
    fseek($handle, $end['cd_offset']);
    $directory = $end['cd_size'] > 0 ? fread($handle, $end['cd_size']) : '';
    $entries = array();
    $pos = 0;
    for ($i = 0; $i < $end['count']; $i++) {
        if (substr($directory, $pos, 4) !== "PK\x01\x02") answer("error damaged zip directory\n");
        $e = unpack('vmade/vneed/vflags/vmethod/vtime/vdate/Vcrc/Vcsize/Vusize/vname/vextra/vcomment/vdisk/vinternal/Vexternal/Vlocal',
                    substr($directory, $pos + 4, 42));
        $e['name_text'] = substr($directory, $pos + 46, $e['name']);
        $entries[] = $e;
        $pos += 46 + $e['name'] + $e['extra'] + $e['comment'];
    }
    return $entries;
}

// Input goes to the inflater at most this many bytes at a time: deflate expands at most about 1032
// to 1, so no piece it hands out passes some 8 MB, whatever the entry holds. Where the data
// expands much, a smaller bite keeps the pieces near a megabyte (PHP grows a piece's buffer in
// small steps, which costs more the larger the piece).
const INFLATE_INPUT = 8192;
const INFLATE_INPUT_SMALL = 1024;

// Writes the current entry, its data produced from the start of its compressed bytes.
function zip_entry_data($zip, $e, &$state)
{
    fseek($zip, $e['local']);
    $local = unpack('Vsig/vneed/vflags/vmethod/vtime/vdate/Vcrc/Vcsize/Vusize/vname/vextra', (string)fread($zip, 30));
    if (!is_array($local) || $local['sig'] != 0x04034b50) answer("error damaged zip entry " . $state['current']['name'] . "\n");
    fseek($zip, $e['local'] + 30 + $local['name'] + $local['extra']);
    $left = $e['csize'];
    $inflate = $e['method'] == 8 ? inflate_init(ZLIB_ENCODING_RAW) : null;
    $bite = INFLATE_INPUT;
    $next = function () use ($zip, $inflate, &$left, &$bite) {
        while (true) {
            if ($inflate !== null && inflate_get_status($inflate) === ZLIB_STREAM_END) return '';
            if ($left <= 0) return $inflate === null ? '' : false;
            $chunk = fread($zip, min($inflate === null ? CHUNK : $bite, $left));
            if ($chunk === false || $chunk === '') return false;
            $left -= strlen($chunk);
            if ($inflate === null) return $chunk;
            $piece = @inflate_add($inflate, $chunk, ZLIB_SYNC_FLUSH);
            if ($piece === false) return false;
            $bite = strlen($piece) > 64 * strlen($chunk) ? INFLATE_INPUT_SMALL : INFLATE_INPUT;
            if ($piece !== '') return $piece;
        }
    };
    if (!write_entry($state, $next)) return false;
    finish_entry($state);
    return true;
}

function unpack_zip(&$state)
{
    global $ARCHIVE;
    $zip = @fopen(__DIR__ . '/' . $ARCHIVE, 'rb');
    if ($zip === false) answer("error cannot open the archive\n");
    $entries = zip_entries($zip);
    if ($state['current'] !== null) {
        if (!zip_entry_data($zip, $entries[$state['index']], $state)) return;
        $state['index']++;
    }
    while ($state['index'] < count($entries)) {
        if (out_of_time()) return;
        $e = $entries[$state['index']];
        $name = $e['name_text'];
        $unix_type = ($e['made'] >> 8) == 3 ? (($e['external'] >> 16) & 0xF000) : 0;
        $special = null;
        if ($unix_type != 0 && $unix_type != 0x8000 && $unix_type != 0x4000) {
            $special = 'special';
        } elseif (($e['flags'] & 1) || ($e['method'] != 0 && $e['method'] != 8) || $e['usize'] == 0xFFFFFFFF) {
            $special = 'unsupported';
        }
        $target = entry_target($state, $name, $special);
        if ($target !== null) {
            start_entry($state, $name, $target, $e['usize'], array());
            if (!zip_entry_data($zip, $e, $state)) return;
        } else {
            $state['bytes'] += $e['usize'];
        }
        $state['index']++;
    }
    $state['done'] = true;
}

// ---- commands ----

// Removes the archive, the file list and this script, leaving the state with its end mark only
// while this script could not be removed (so that it refuses every later request).
function finish()
{
    global $ARCHIVE, $LIST_FILE, $STATE_FILE;
    $state = load_state();
    $state['ended'] = true;
    @file_put_contents($STATE_FILE, serialize($state), LOCK_EX);
    @unlink(__DIR__ . '/' . $ARCHIVE);
    @unlink($LIST_FILE);
    if (@unlink(__FILE__)) @unlink($STATE_FILE);
}

// ---- what is on the server ----

// The plain files below the package folder, sorted, so that every page of the answer continues
// the same order. The work folder is the installer's own, links are never followed nor reported
// (what a link names is not a file of the installation), and a name the answer's lines cannot
// carry (control characters, a backslash) is left out.
function inventory_names()
{
    global $TARGET, $WORK;
    $names = array();
    $folders = array('');
    while ($folders) {
        $folder = array_pop($folders);
        $entries = @scandir($folder === '' ? $TARGET : $TARGET . '/' . $folder);
        if ($entries === false) continue;
        foreach ($entries as $entry) {
            if ($entry === '.' || $entry === '..' || preg_match('/[\x00-\x1f\x7f\\\\]/', $entry)) continue;
            if ($folder === '' && $entry === $WORK) continue;
            $name = $folder === '' ? $entry : $folder . '/' . $entry;
            $path = $TARGET . '/' . $name;
            if (is_link($path)) continue;
            if (is_dir($path)) $folders[] = $name;
            elseif (is_file($path)) $names[] = $name;
        }
    }
    sort($names, SORT_STRING);
    return $names;
}

function inventory()
{
    global $TARGET;
    $from = max(0, (int)field('from'));
    $names = inventory_names();
    $lines = '';
    for ($i = $from; $i < count($names); $i++) {
        if ($i > $from && out_of_time()) answer('next ' . $i . "\n" . $lines);
        $path = $TARGET . '/' . $names[$i];
        if (is_link($path) || !is_file($path)) continue;
        $hash = @hash_file('sha256', $path);
        if ($hash === false) continue;
        $lines .= filesize($path) . ' ' . $hash . ' ' . $names[$i] . "\n";
    }
    answer("end\n" . $lines);
}

$cmd = field('cmd');
if (!empty(load_state()['ended'])) answer("ended\n", 410);
if ($cmd === 'inventory') inventory();
if ($cmd === 'end') {
    finish();
    answer("ok\n");
}
if ($cmd === 'probe' || $cmd === 'unprobe') {
    $name = field('name');
    if (!preg_match('/^[a-z0-9-]{8,64}$/', $name)) answer("error bad name\n");
    $folder = $TARGET . '/' . $name;
    if ($cmd === 'unprobe') {
        @unlink($folder . '/probe.txt');
        @rmdir($folder);
        answer("ok\n");
    }
    if (file_exists($folder) || !@mkdir($folder, 0777)) answer("error cannot make a folder in the package folder\n");
    if (@file_put_contents($folder . '/probe.txt', "made by PHP\n") === false) answer("error cannot write a file in the package folder\n");
    answer("ok\n");
}
if ($cmd === 'unpack') {
    $state = load_state();
    if (!file_exists($LIST_FILE) && @file_put_contents($LIST_FILE, '') === false) answer("error cannot write the file list\n");
    if (!$state['done']) {
        if ($KIND === 'zip') unpack_zip($state);
        else unpack_tar($state);
        save_state($state);
    }
    if (!$state['done']) answer('more ' . $state['bytes'] . "\n");
    // Unpacked: the archive has no further use and must not stay where the web reaches it.
    @unlink(__DIR__ . '/' . $ARCHIVE);
    $text = 'done ' . $state['files'] . "\n";
    foreach ($state['refused'] as $line) $text .= 'refused ' . $line . "\n";
    answer($text);
}
if ($cmd === 'list') {
    $from = max(0, (int)field('from'));
    $names = @file($LIST_FILE, FILE_IGNORE_NEW_LINES);
    if ($names === false) answer("error no file list\n");
    $lines = '';
    for ($i = $from; $i < count($names); $i++) {
        if ($i > $from && out_of_time()) answer('next ' . $i . "\n" . $lines);
        $parts = path_parts($names[$i]);
        if ($parts === false) continue;
        $path = $TARGET . '/' . $names[$i];
        if (is_link(rtrim($path, '/'))) continue;
        if (substr($path, -1) === '/') {
            if (is_dir($path)) $lines .= '0 00000000 ' . $names[$i] . "\n";
            continue;
        }
        if (!is_file($path)) continue;
        $lines .= filesize($path) . ' ' . hash_file('crc32b', $path) . ' ' . $names[$i] . "\n";
    }
    // The last answer: nothing is left to ask, so the script ends itself before it answers.
    finish();
    answer("end\n" . $lines);
}
answer("error unknown command\n");

// The installer's list of entries (see entry_list) follows.
__halt_compiler();
