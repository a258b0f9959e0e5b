<?php
// Tarnwick sample application: one page that greets the visitor in the configured language.
require_once __DIR__ . '/config/config.php';
require_once __DIR__ . '/lib/greeting.php';

$name = isset($_GET['name']) ? (string)$_GET['name'] : '';
header('Content-Type: text/html; charset=utf-8');
?>
<!DOCTYPE html>
<html>
<head><title><?php echo htmlspecialchars($sample_config['site_title']); ?></title></head>
<body>
<h1><?php echo htmlspecialchars(sample_greeting($name, $sample_config['language'])); ?></h1>
<p>Installed by Tarnwick. Visits are counted in data/visits.txt.</p>
<p><?php echo (int)sample_count_visit(__DIR__ . '/data/visits.txt'); ?> visits so far.</p>
</body>
</html>
