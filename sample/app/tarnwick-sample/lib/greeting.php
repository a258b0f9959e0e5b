<?php
// Greetings and the visit counter of the sample application.

function sample_greeting($name, $language)
{
    $hello = $language === 'de' ? 'Hallo' : 'Hello';
    return $name === '' ? $hello . '!' : $hello . ', ' . $name . '!';
}

// Adds one visit to the counter file and returns the new count; 0 when the file is not writable.
function sample_count_visit($file)
{
    $handle = @fopen($file, 'c+');
    if ($handle === false) {
        return 0;
    }
    flock($handle, LOCK_EX);
    $count = (int)stream_get_contents($handle) + 1;
    ftruncate($handle, 0);
    rewind($handle);
    fwrite($handle, (string)$count);
    flock($handle, LOCK_UN);
    fclose($handle);
    return $count;
}
