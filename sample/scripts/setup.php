<?php
// Setup script of the sample package: answers the installer's "?cmd=" questions about the
// server. Boolean answers are "1" or "0".

function setup_bool($value)
{
    echo $value ? '1' : '0';
}

function setup_extension_dir()
{
    $dir = ini_get('extension_dir');
    return $dir === false ? '' : $dir;
}

// Removes the files the installer names, but only inside the package folder (the folder above
// this script's work folder): the request comes from the network.
function setup_delete_files($paths)
{
    $root = realpath(dirname(__DIR__));
    foreach (explode(':', $paths) as $path) {
        $real = realpath($path);
        if ($real !== false && $root !== false && strpos($real, $root . DIRECTORY_SEPARATOR) === 0 && is_file($real)) {
            @unlink($real);
        }
    }
    echo 'OK';
}

$cmd = isset($_GET['cmd']) ? (string)$_GET['cmd'] : '';
switch ($cmd) {
    case 'e': echo php_uname(); break;
    case 'e-m': echo php_uname('m'); break;
    case 'testmode':
        $file = __DIR__ . '/testmode.tmp';
        $folder = __DIR__ . '/testmode.dir';
        @file_put_contents($file, 'x');
        @mkdir($folder);
        printf('%d:%d', @fileperms($file) & 0777, @fileperms($folder) & 0777);
        @unlink($file);
        @rmdir($folder);
        break;
    case 'extensions-dir': echo setup_extension_dir(); break;
    case 'extension-dir-exists': setup_bool(is_dir(setup_extension_dir())); break;
    case 'can-write': setup_bool(is_writable(__DIR__)); break;
    case 'can-append':
        $handle = @fopen(__DIR__ . '/' . 'ping.php', 'a');
        setup_bool($handle !== false);
        if ($handle !== false) fclose($handle);
        break;
    case 'get-bad-extensions':
        $bad = array();
        foreach (array('dbg', 'ixed') as $name) {
            if (extension_loaded($name)) $bad[] = $name;
        }
        echo implode(',', $bad);
        break;
    case 'server-software': echo isset($_SERVER['SERVER_SOFTWARE']) ? $_SERVER['SERVER_SOFTWARE'] : ''; break;
    case 'loaders-loaded': setup_bool(extension_loaded('quorvex')); break;
    case 'thread-safe': setup_bool(defined('ZEND_THREAD_SAFE') && ZEND_THREAD_SAFE); break;
    case 'cgi': setup_bool(strpos(PHP_SAPI, 'cgi') !== false); break;
    case 'debug': setup_bool(defined('PHP_DEBUG') && PHP_DEBUG); break;
    case 'test-dl': setup_bool(function_exists('dl')); break;
    case 'safe-mode': setup_bool(ini_get('safe_mode')); break;
    case 'test-url-open': setup_bool(ini_get('allow_url_fopen')); break;
    case 'test-gzip': setup_bool(function_exists('gzopen')); break;
    case 'test-unzip': if (class_exists('ZipArchive')) echo 'UNZIP SUPPORTED'; break;
    case 'php-version': echo PHP_VERSION; break;
    case 'delete-files': setup_delete_files(isset($_GET['paths']) ? (string)$_GET['paths'] : ''); break;
    case 'testrtl': echo 'PHP ' . PHP_VERSION . ' on ' . PHP_OS; break;
    case 'empty-loaders-dir': echo 'OK'; break;
    default: echo 'unknown command'; break;
}
