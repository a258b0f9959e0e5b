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

function load_state()
{
    global $STATE_FILE;
    $state = @json_decode((string)@file_get_contents($STATE_FILE), true);
    if (!is_array($state)) {
        $state = array('pos' => 0, 'index' => 0, 'current' => null, 'bytes' => 0, 'files' => 0,
                       'refused' => array(), 'long_name' => null, 'done' => false);
    }
    return $state;
}

function save_state($state)
{
    global $STATE_FILE;
    if (@file_put_contents($STATE_FILE, json_encode($state), LOCK_EX) === false) answer("error cannot save the state\n");
}

function refuse(&$state, $name, $why)
{
    if (count($state['refused']) < 200) $state['refused'][] = $why . ' ' . $name;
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

// Opens the file an entry becomes: from the start, or at done bytes to go on with it.
function open_target($parts, $done)
{
    global $TARGET;
    $folder = make_folders($parts, count($parts) - 1);
    if ($folder === false) return false;
    $path = $folder . '/' . $parts[count($parts) - 1];
    if (is_link($path) || is_dir($path)) return false;
    if ($done == 0) return @fopen($path, 'wb');
    $handle = @fopen($path, 'r+b');
    if ($handle === false || fseek($handle, $done) !== 0 || !ftruncate($handle, $done)) return false;
    return $handle;
}

// ---- gzip tar ----

function tar_number($field)
{
    if ($field !== '' && (ord($field[0]) & 0x80)) {
        $value = ord($field[0]) & 0x7f;
        for ($i = 1; $i < strlen($field); $i++) $value = $value * 256 + ord($field[$i]);
        return $value;
    }
    $text = trim($field, "\0 ");
    if ($text !== '' && !preg_match('/^[0-7]+$/', $text)) return -1;
    return $text === '' ? 0 : octdec($text);
}

function tar_header_valid($block)
{
    $stored = tar_number(substr($block, 148, 8));
    $sum = 0;
    for ($i = 0; $i < 512; $i++) $sum += ($i >= 148 && $i < 156) ? 32 : ord($block[$i]);
    return $stored == $sum;
}

function pax_path($data)
{
    $path = null;
    while ($data !== '') {
        $space = strpos($data, ' ');
        if ($space === false) break;
        $length = (int)substr($data, 0, $space);
        if ($length <= $space) break;
        $record = substr($data, $space + 1, $length - $space - 2);
        if (strncmp($record, 'path=', 5) === 0) $path = substr($record, 5);
        $data = substr($data, $length);
    }
    return $path;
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

// Copies the rest of the current entry; false when the time ran out first (state saved to go on).
function copy_tar_data($gz, &$state)
{
    $current = &$state['current'];
    $handle = $current['parts'] === null ? null : open_target($current['parts'], $current['done']);
    if ($handle === false) {
        refuse($state, $current['name'], 'unwritable');
        $handle = null;
    }
    while ($current['done'] < $current['size']) {
        $part = gzread($gz, min(CHUNK, $current['size'] - $current['done']));
        if ($part === false || $part === '') answer("error the archive ends inside " . $current['name'] . "\n");
        if ($handle !== null && fwrite($handle, $part) !== strlen($part)) answer("error cannot write " . $current['name'] . "\n");
        $current['done'] += strlen($part);
        $state['bytes'] += strlen($part);
        if ($current['done'] < $current['size'] && out_of_time()) {
            if ($handle !== null) fclose($handle);
            return false;
        }
    }
    if ($handle !== null) {
        fclose($handle);
        file_written($state, $current['parts']);
    }
    $state['pos'] = $current['data_at'] + (int)(ceil($current['size'] / 512) * 512);
    $state['current'] = null;
    return true;
}

function unpack_tar(&$state)
{
    global $ARCHIVE;
    $gz = @gzopen(__DIR__ . '/' . $ARCHIVE, 'rb');
    if ($gz === false) answer("error cannot open the archive\n");
    if ($state['current'] !== null) {
        if (gzseek($gz, $state['current']['data_at'] + $state['current']['done']) !== 0) answer("error cannot seek\n");
        if (!copy_tar_data($gz, $state)) return;
    } elseif (gzseek($gz, $state['pos']) !== 0) {
        answer("error cannot seek\n");
    }
    while (true) {
        if ($state['long_name'] === null && out_of_time()) return;
        $block = read_exactly($gz, 512);
        if ($block === false || trim($block, "\0") === '') {
            $state['done'] = true;
            return;
        }
        if (!tar_header_valid($block)) answer("error damaged archive header\n");
        $data_at = $state['pos'] + 512;
        $size = tar_number(substr($block, 124, 12));
        if ($size < 0) answer("error damaged archive header\n");
        $type = $block[156];
        $name = rtrim(substr($block, 0, 100), "\0");
        if (substr($block, 257, 5) === 'ustar') {
            $prefix = rtrim(substr($block, 345, 155), "\0");
            if ($prefix !== '') $name = $prefix . '/' . $name;
        }
        $padded = (int)(ceil($size / 512) * 512);
        if ($type === 'L' || $type === 'x') {
            $data = read_exactly($gz, $padded);
            if ($data === false) answer("error the archive ends inside a header\n");
            $long = $type === 'L' ? rtrim(substr($data, 0, $size), "\0") : pax_path(substr($data, 0, $size));
            if ($long !== null) $state['long_name'] = $long;
            $state['pos'] = $data_at + $padded;
            continue;
        }
        if ($state['long_name'] !== null) {
            $name = $state['long_name'];
            $state['long_name'] = null;
        }
        $parts = map_entry($name);
        $regular = ($type === '0' || $type === "\0" || $type === '7');
        if ($parts === false) {
            refuse($state, $name, 'outside');
            $parts = null;
        } elseif ($type === '5') {
            if ($parts !== null) folder_made($state, $parts, $name);
            $parts = null;
        } elseif (!$regular) {
            if ($type !== 'g' && $type !== 'K') refuse($state, $name, 'special');
            $parts = null;
        }
        $state['current'] = array('name' => $name, 'parts' => $parts, 'size' => $size, 'done' => 0,
                                  'data_at' => $data_at);
        if ($parts === null) {
            // Nothing to write: step over the data.
            if ($padded > 0 && gzseek($gz, $data_at + $padded) !== 0) answer("error the archive ends inside " . $name . "\n");
            $state['bytes'] += $size;
            $state['pos'] = $data_at + $padded;
            $state['current'] = null;
            continue;
        }
        if (!copy_tar_data($gz, $state)) return;
        if (gzseek($gz, $state['pos']) !== 0) answer("error the archive ends inside " . $name . "\n");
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

function unpack_zip(&$state)
{
    global $ARCHIVE;
    $zip = @fopen(__DIR__ . '/' . $ARCHIVE, 'rb');
    if ($zip === false) answer("error cannot open the archive\n");
    $entries = zip_entries($zip);
    while ($state['index'] < count($entries)) {
        if (out_of_time()) return;
        $e = $entries[$state['index']];
        $name = $e['name_text'];
        $unix_type = ($e['made'] >> 8) == 3 ? (($e['external'] >> 16) & 0xF000) : 0;
        $folder = substr($name, -1) === '/';
        $parts = map_entry($name);
        if ($parts === false) {
            refuse($state, $name, 'outside');
        } elseif ($unix_type != 0 && $unix_type != 0x8000 && $unix_type != 0x4000) {
            refuse($state, $name, 'special');
        } elseif (($e['flags'] & 1) || ($e['method'] != 0 && $e['method'] != 8) || $e['usize'] == 0xFFFFFFFF) {
            refuse($state, $name, 'unsupported');
        } elseif ($parts !== null && $folder) {
            folder_made($state, $parts, $name);
        } elseif ($parts !== null) {
            fseek($zip, $e['local']);
            $local = unpack('Vsig/vneed/vflags/vmethod/vtime/vdate/Vcrc/Vcsize/Vusize/vname/vextra', fread($zip, 30));
            if ($local['sig'] != 0x04034b50) answer("error damaged zip entry " . $name . "\n");
            fseek($zip, $e['local'] + 30 + $local['name'] + $local['extra']);
            $out = open_target($parts, 0);
            if ($out === false) {
                refuse($state, $name, 'unwritable');
            } else {
                $inflate = $e['method'] == 8 ? inflate_init(ZLIB_ENCODING_RAW) : null;
                $left = $e['csize'];
                while ($left > 0) {
                    $chunk = fread($zip, min(CHUNK, $left));
                    if ($chunk === false || $chunk === '') answer("error the archive ends inside " . $name . "\n");
                    $left -= strlen($chunk);
                    $data = $inflate !== null ? inflate_add($inflate, $chunk, ZLIB_SYNC_FLUSH) : $chunk;
                    if ($data === false) answer("error damaged data in " . $name . "\n");
                    if (fwrite($out, $data) !== strlen($data)) answer("error cannot write " . $name . "\n");
                }
                fclose($out);
                file_written($state, $parts);
            }
        }
        $state['bytes'] += $e['usize'];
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
    @file_put_contents($STATE_FILE, json_encode($state), LOCK_EX);
    @unlink(__DIR__ . '/' . $ARCHIVE);
    @unlink($LIST_FILE);
    if (@unlink(__FILE__)) @unlink($STATE_FILE);
}

$cmd = field('cmd');
if (!empty(load_state()['ended'])) answer("ended\n", 410);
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
